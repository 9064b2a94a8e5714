#pragma once
// The help topics a window or menu asks for with F1. The help page holding a topic carries the
// anchor "context-<number>"; 0 and 1 open the contents.
namespace HelpContext {
constexpr int Contents = 1;
// The About and Support boxes.
constexpr int About = 110;
// The dialer window, and its menus.
constexpr int DialerWindow = 200;
constexpr int DialerFile = 210;
constexpr int DialerEdit = 220;
constexpr int DialerOptions = 230;
// Options > Timing.
constexpr int Timing = 232;
constexpr int Modem = 240;
// Modem > Call Log.
constexpr int CallLog = 242;
// The modem setup dialog (Communications).
constexpr int SetupDialog = 250;
// The service editor window, and its button picker.
constexpr int EditorWindow = 400;
constexpr int ButtonPicker = 426;
} // namespace HelpContext
