#pragma once

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Height of the primary screen in pixels.
    virtual int screenHeight() const = 0;
};

// A screen of a given height, for tests.
class FixedScreenInfo : public ScreenInfo {
public:
    explicit FixedScreenInfo(int height) : m_height(height) {}
    int screenHeight() const override { return m_height; }

private:
    int m_height;
};
