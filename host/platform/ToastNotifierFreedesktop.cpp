// The desktop's notification service (the freedesktop.org Desktop Notifications interface) over
// the session bus, through Qt D-Bus. A toast's tag and group map to the id the service gave its
// notification, which the next one of the same tag names as the one it replaces.
#include "notifications/ToastNotifier.h"

#include "app/AppIdentity.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>
#include <utility>

namespace tovik::notifications {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");

// NotificationClosed's reasons.
constexpr uint kExpired = 1;
constexpr uint kDismissedByUser = 2;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A body is markup to a service that advertises "body-markup": a message's "<" or "&" must stay text.
QString plainBody(const std::string& text, bool markup)
{
    QString body = fromUtf8(text);
    return markup ? body.toHtmlEscaped() : body;
}

}

// The "image-data" hint: raw RGBA pixels, (iiibiiay).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels
             << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels
        >> image.data;
    argument.endStructure();
    return argument;
}

}

Q_DECLARE_METATYPE(tovik::notifications::NotificationImage)

namespace tovik::notifications {

namespace {

// The program's icon, from the resources, as the notification's picture (the themed icon of the
// same name exists only where the program is installed).
NotificationImage programImage()
{
    const QImage image = QImage(QStringLiteral(":/tovik/logo.png"))
                             .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888);
    NotificationImage out;
    out.width = image.width();
    out.height = image.height();
    out.rowStride = static_cast<int>(image.bytesPerLine());
    out.data = QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<qsizetype>(image.sizeInBytes()));
    return out;
}

class FreedesktopNotifier final : public QObject, public ToastNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(ToastEvents events)
        : m_events(std::move(events))
        , m_bus(QDBusConnection::sessionBus())
        , m_image(programImage())
    {
        qDBusRegisterMetaType<NotificationImage>();
        if (!m_bus.isConnected())
            return;
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
        auto* watcher = new QDBusPendingCallWatcher(
            m_bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"))), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            QDBusPendingReply<QStringList> reply = *finished;
            if (!reply.isError())
                m_markup = reply.value().contains(QStringLiteral("body-markup"));
            finished->deleteLater();
        });
    }

    // The program is ending: its notifications go with it, waited for briefly, since a message
    // merely queued may never leave a process about to end.
    ~FreedesktopNotifier() override
    {
        for (auto& [key, entry] : m_entries) {
            *entry.gone = true;
            if (entry.id == 0)
                continue;
            QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
            call << entry.id;
            m_bus.call(call, QDBus::Block, 250);
        }
    }

    NotificationSetting setting() const override
    {
        return m_bus.isConnected() ? NotificationSetting::Enabled : NotificationSetting::DisabledForUser;
    }

    HResult show(const Toast& toast) override
    {
        if (!isToastKey(toast.tag) || !isToastKey(toast.group))
            return kEInvalidArg;
        if (setting() != NotificationSetting::Enabled)
            return kWpnENotificationDisabled;
        Entry& entry = m_entries[{toast.tag, toast.group}];
        entry.toast = toast;
        // Until the service names the notification on its way, the next one waits for that name.
        if (entry.asking) {
            entry.queued = true;
            return kSOk;
        }
        notify(toast.tag, toast.group);
        return kSOk;
    }

    HResult remove(std::string_view tag, std::string_view group) override
    {
        auto found = m_entries.find({std::string(tag), std::string(group)});
        if (found == m_entries.end())
            return kSOk;
        close(found->second);
        m_entries.erase(found);
        return kSOk;
    }

    void clear() override
    {
        for (auto& [key, entry] : m_entries)
            close(entry);
        m_entries.clear();
    }

private slots:
    void actionInvoked(uint id, const QString& action)
    {
        auto key = keyOf(id);
        if (!key || action != kDefaultAction)
            return;
        const std::string arguments = m_entries[*key].toast.arguments;
        if (m_events.activated)
            m_events.activated(key->first, key->second, arguments);
    }

    void notificationClosed(uint id, uint reason)
    {
        auto key = keyOf(id);
        if (!key)
            return;
        m_entries.erase(*key);
        const ToastDismissalReason why = reason == kExpired ? ToastDismissalReason::TimedOut
            : reason == kDismissedByUser                   ? ToastDismissalReason::UserCanceled
                                                           : ToastDismissalReason::ApplicationHidden;
        if (m_events.dismissed)
            m_events.dismissed(key->first, key->second, why);
    }

private:
    using Key = std::pair<std::string, std::string>;
    struct Entry {
        Toast toast;
        uint id = 0;         // the service's name for it, once known
        bool asking = false; // a Notify is on its way
        bool queued = false; // a newer toast waits for that answer
        // Set when the entry goes while a Notify is on its way: the notification it brings is closed.
        std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    };

    std::optional<Key> keyOf(uint id) const
    {
        for (const auto& [key, entry] : m_entries) {
            if (entry.id == id && id != 0)
                return key;
        }
        return std::nullopt;
    }

    void notify(const std::string& tag, const std::string& group)
    {
        Entry& entry = m_entries[{tag, group}];
        entry.asking = true;
        entry.queued = false;
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), fromUtf8(std::string(app::kAppIdentifier)));
        hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(m_image));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        call << fromUtf8(std::string(app::kProductName)) << entry.id << fromUtf8(std::string(app::kAppIdentifier))
             << fromUtf8(entry.toast.title) << plainBody(entry.toast.body, m_markup)
             << QStringList{kDefaultAction, QStringLiteral("Открыть")} << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key = Key{tag, group}, gone = entry.gone](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            QDBusPendingReply<uint> reply = *finished;
            if (*gone) {
                if (!reply.isError())
                    closeId(reply.value());
                return;
            }
            auto found = m_entries.find(key);
            if (found == m_entries.end())
                return;
            Entry& entry = found->second;
            entry.asking = false;
            if (reply.isError()) {
                m_entries.erase(found);
                if (m_events.failed)
                    m_events.failed(key.first, key.second, kWpnEToastNotificationDropped);
                return;
            }
            entry.id = reply.value();
            if (entry.queued)
                notify(key.first, key.second);
        });
    }

    void close(Entry& entry)
    {
        *entry.gone = true;
        if (entry.id != 0)
            closeId(entry.id);
    }

    void closeId(uint id)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << id;
        m_bus.asyncCall(call);
    }

    ToastEvents m_events;
    QDBusConnection m_bus;
    NotificationImage m_image;
    // Until the service says otherwise, it is taken to read markup.
    bool m_markup = true;
    std::map<Key, Entry> m_entries;
};

}

std::unique_ptr<ToastNotifier> openSystemToastNotifier(ToastEvents events)
{
    return std::make_unique<FreedesktopNotifier>(std::move(events));
}

}

#include "ToastNotifierFreedesktop.moc"
