#pragma once
// The bundle of adapters the main window is created with. main() passes the real ones; tests
// pass scripted ones. The main window does not own them.
class SerialControl;
class Dialogs;
class ProfileFile;
class KeyTyper;
class ScreenInfo;
class HelpViewer;
class InstanceGuard;
class Clock;
class SecretStore;

struct Platform {
    SerialControl* comm = nullptr;
    Dialogs* dialogs = nullptr;
    ProfileFile* ini = nullptr;
    KeyTyper* keys = nullptr;
    ScreenInfo* screen = nullptr;
    HelpViewer* help = nullptr;
    InstanceGuard* instance = nullptr;
    // Time for every wait and delay; the system clock when not given.
    Clock* clock = nullptr;
    // The SIP account's password; memory only for the session when not given.
    SecretStore* secrets = nullptr;
};
