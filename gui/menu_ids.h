// Command ids of the main frame's menu items and tools.
#pragma once

namespace menu {

inline constexpr int kExit = 2;
inline constexpr int kConfigOpen = 5;
inline constexpr int kConfigSave = 6;
inline constexpr int kGo = 7;
inline constexpr int kStep = 8;
inline constexpr int kRunForever = 9;
inline constexpr int kAddTraceWatch = 10;
inline constexpr int kAddTraceWatchToo = 11;
inline constexpr int kLoadTrace = 12;
inline constexpr int kSaveTrace = 13;
inline constexpr int kTimeStep = 14;
inline constexpr int kViewInterval = 15;
inline constexpr int kPrint = 18;
inline constexpr int kStepInto = 21;
inline constexpr int kStepOver = 22;
inline constexpr int kReplay = 23;
inline constexpr int kTclConsole = 25;
inline constexpr int kOpen = 50;
inline constexpr int kReload = 51;
inline constexpr int kToggleBreakpoint = 52;
inline constexpr int kSelectSource = 53;
inline constexpr int kHelp = 54;

}  // namespace menu

// Tool ids; a tool acts as the menu command named beside it.
namespace tool {

inline constexpr int kHelp = 3;
inline constexpr int kAddWatchToo = 4;
inline constexpr int kAddWatch = 5;  // menu::kAddTraceWatch
inline constexpr int kStep = 6;      // menu::kStep
inline constexpr int kLoadWave = 7;  // menu::kLoadTrace
inline constexpr int kSaveWave = 8;  // menu::kSaveTrace
inline constexpr int kPrint = 9;
inline constexpr int kStepInto = 10;
inline constexpr int kStepOver = 11;
inline constexpr int kReplay = 12;
inline constexpr int kZoomIn = 13;
inline constexpr int kZoomOut = 14;
inline constexpr int kOpen = 50;

}  // namespace tool
