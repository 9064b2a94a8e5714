#pragma once
#include <QString>

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Opens the help file at a topic; context 0 opens its contents.
    virtual void showHelp(const QString& helpFile, int context) = 0;
};
