#pragma once
// The primary screen as Qt sees it, in device-independent pixels (Qt scales for high-dpi
// screens, as the twips helper does).
#include "ui/desktop/screeninfo.h"

#include <QGuiApplication>
#include <QScreen>

class QtScreenInfo : public ScreenInfo {
public:
    int screenHeight() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen (a display that went away) a small VGA screen is the safe guess.
        return screen ? screen->geometry().height() : 480;
    }
};
