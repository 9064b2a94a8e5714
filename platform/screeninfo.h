#pragma once

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Height of the primary screen in pixels.
    virtual int screenHeight() const = 0;
};
