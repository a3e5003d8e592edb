#pragma once

// How the Windows notifier meets the shell, for tests that play the shell's part. Built only for
// Windows.
#include <windows.h>

namespace tovik::notifications {

// The notifier's hidden window, which the shell's notification-area messages reach.
inline constexpr wchar_t kToastWindowClass[] = L"TovikToastWindow";
// The callback message of its notification-area icon (NOTIFYICON_VERSION_4: the event in
// LOWORD(lParam), the icon's id in HIWORD(lParam)).
inline constexpr UINT kToastCallbackMessage = WM_APP + 17;
inline constexpr UINT kToastIconId = 1;

}
