#pragma once
// fmService: the service editor. (Being built out.)
#include "app/childform.h"

class fmService : public ChildForm {
    Q_OBJECT
public:
    explicit fmService(fmCalNst* main);
    void Form_Load();
    QList<QMenu*> formMenus() const override { return {}; }
};
