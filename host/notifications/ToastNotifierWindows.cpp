// The shell's notifications: a notification-area icon of the program whose balloon (NIF_INFO)
// Windows 10 and 11 show as a toast, in the Action Center too. The icon exists only while a toast
// is up. It shows one balloon at a time, so a toast of another tag takes the place of the one up,
// which is reported dismissed as ApplicationHidden. Built only for Windows.
#include "notifications/ToastNotifier.h"
#include "notifications/ToastNotifierWindows.h"

#include <shellapi.h>

#include <optional>
#include <string>
#include <utility>

namespace tovik::notifications {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

// Copies `text` into a fixed field of the notify-icon record, cut with "…" when it does not fit,
// never between the two halves of a surrogate pair.
template <std::size_t N>
void copyInto(wchar_t (&field)[N], const std::string& utf8)
{
    std::wstring text = wide(utf8);
    if (text.size() > N - 1) {
        std::size_t keep = N - 2;
        if (keep > 0 && IS_HIGH_SURROGATE(text[keep - 1]))
            --keep;
        text.resize(keep);
        text += L'\u2026';
    }
    wcsncpy(field, text.c_str(), N - 1);
    field[N - 1] = L'\0';
}

class ShellNotifier final : public ToastNotifier {
public:
    explicit ShellNotifier(ToastEvents events) : m_events(std::move(events))
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ShellNotifier::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kToastWindowClass;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, kToastWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (m_window)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~ShellNotifier() override
    {
        removeIcon();
        if (m_window)
            DestroyWindow(m_window);
    }

    NotificationSetting setting() const override
    {
        // Without a taskbar (a service session, a desktop that has none) nothing can be shown.
        return m_window && FindWindowW(L"Shell_TrayWnd", nullptr) ? NotificationSetting::Enabled
                                                                  : NotificationSetting::DisabledForUser;
    }

    HResult show(const Toast& toast) override
    {
        if (!isToastKey(toast.tag) || !isToastKey(toast.group))
            return kEInvalidArg;
        if (setting() != NotificationSetting::Enabled)
            return kWpnENotificationDisabled;
        NOTIFYICONDATAW data = iconData();
        if (!m_iconAdded) {
            data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
            data.uCallbackMessage = kToastCallbackMessage;
            data.hIcon = programIcon();
            wcsncpy(data.szTip, L"Tovik", ARRAYSIZE(data.szTip) - 1);
            if (!Shell_NotifyIconW(NIM_ADD, &data))
                return kWpnEToastNotificationDropped;
            data.uVersion = NOTIFYICON_VERSION_4;
            Shell_NotifyIconW(NIM_SETVERSION, &data);
            m_iconAdded = true;
        }
        data = iconData();
        data.uFlags = NIF_INFO;
        copyInto(data.szInfoTitle, toast.title);
        copyInto(data.szInfo, toast.body.empty() ? std::string(" ") : toast.body);
        data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
        data.hBalloonIcon = programIcon();
        if (!Shell_NotifyIconW(NIM_MODIFY, &data))
            return kWpnEToastNotificationDropped;
        std::optional<Toast> previous = std::exchange(m_shown, toast);
        if (previous && (previous->tag != toast.tag || previous->group != toast.group) && m_events.dismissed)
            m_events.dismissed(previous->tag, previous->group, ToastDismissalReason::ApplicationHidden);
        return kSOk;
    }

    HResult remove(std::string_view tag, std::string_view group) override
    {
        if (m_shown && m_shown->tag == tag && m_shown->group == group)
            dismiss(ToastDismissalReason::ApplicationHidden);
        return kSOk;
    }

    void clear() override
    {
        if (m_shown)
            dismiss(ToastDismissalReason::ApplicationHidden);
    }

private:
    NOTIFYICONDATAW iconData() const
    {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = m_window;
        data.uID = kToastIconId;
        return data;
    }

    // The executable's first icon, or the system's application icon when it has none.
    static HICON programIcon()
    {
        HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        return icon ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    }

    void removeIcon()
    {
        if (!m_iconAdded)
            return;
        NOTIFYICONDATAW data = iconData();
        Shell_NotifyIconW(NIM_DELETE, &data);
        m_iconAdded = false;
    }

    // The toast up goes, with its icon.
    void dismiss(ToastDismissalReason reason)
    {
        std::optional<Toast> gone = std::exchange(m_shown, std::nullopt);
        removeIcon();
        if (gone && m_events.dismissed)
            m_events.dismissed(gone->tag, gone->group, reason);
    }

    void shellEvent(UINT event)
    {
        if (!m_shown)
            return;
        switch (event) {
        case NIN_BALLOONUSERCLICK: {
            Toast clicked = *std::exchange(m_shown, std::nullopt);
            removeIcon();
            if (m_events.activated)
                m_events.activated(clicked.tag, clicked.group, clicked.arguments);
            break;
        }
        case NIN_BALLOONTIMEOUT:
            dismiss(ToastDismissalReason::TimedOut);
            break;
        case NIN_BALLOONHIDE:
            dismiss(ToastDismissalReason::ApplicationHidden);
            break;
        default:
            break;
        }
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kToastCallbackMessage && HIWORD(lParam) == kToastIconId) {
            if (auto* self = reinterpret_cast<ShellNotifier*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                self->shellEvent(LOWORD(lParam));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    ToastEvents m_events;
    HWND m_window = nullptr;
    bool m_iconAdded = false;
    std::optional<Toast> m_shown;
};

}

std::unique_ptr<ToastNotifier> openSystemToastNotifier(ToastEvents events)
{
    return std::make_unique<ShellNotifier>(std::move(events));
}

}
