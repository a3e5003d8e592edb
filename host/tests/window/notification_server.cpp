// A desktop notification service for the window tests: it takes the session bus's
// org.freedesktop.Notifications name, writes every call it gets as one JSON line to the file
// named first on its command line, and lets the test play the person through
// com.tovik.test.NotificationServer at /control: Invoke(id, action) clicks a notification (the
// action, then its closing, as desktops do), Dismiss(id, reason) closes it. The capabilities it
// advertises are the second argument, comma-separated. It prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>

#include <cstdio>

// Records each Notify and CloseNotification call and answers it over D-Bus, while a second bus
// object raises the signals a person's click or dismissal would cause. A call arrives at a slot of
// the first class, is appended to the record file and then answered. The control object keeps a
// reference to that instance and emits its signals directly, so they leave from the notification
// path, where clients listen. The only state that changes between calls is the last id handed out.
// At start both objects are registered before the bus name is requested, and "ready" is printed
// after that.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    Notifications(QString recordPath, QStringList capabilities) : m_record(std::move(recordPath)), m_capabilities(std::move(capabilities)) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        // A replacement keeps the id it names and leaves the counter alone. Fresh ids start at 1,
        // since 0 means "replaces nothing": calls with replacesId 0, 0, 1 get ids 1, 2, 1.
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        QJsonObject hintRecord;
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            if (it.key() == QLatin1String("image-data")) {
                // The image is a D-Bus structure, which arrives in the variant as an undecoded
                // QDBusArgument and has to be taken apart by hand.
                const QDBusArgument image = it.value().value<QDBusArgument>();
                int width = 0, height = 0, rowStride = 0, bitsPerSample = 0, channels = 0;
                bool hasAlpha = false;
                QByteArray data;
                image.beginStructure();
                // The fields must be read in the order the structure carries them. Stride, alpha
                // and sample size are read only to get past them to the channels and data.
                image >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> data;
                image.endStructure();
                hintRecord.insert(it.key(), QJsonObject{{"width", width}, {"height", height}, {"channels", channels},
                    {"bytes", static_cast<int>(data.size())}});
            } else {
                hintRecord.insert(it.key(), it.value().toString());
            }
        }
        // The ids are cast because QJsonValue has no unsigned constructor and the conversion would
        // be ambiguous.
        write(QJsonObject{{"call", "Notify"}, {"id", static_cast<int>(id)}, {"replacesId", static_cast<int>(replacesId)},
            {"appName", appName}, {"appIcon", appIcon}, {"summary", summary}, {"body", body},
            {"actions", QJsonArray::fromStringList(actions)}, {"hints", hintRecord}, {"expireTimeout", expireTimeout}});
        return id;
    }

    void CloseNotification(uint id)
    {
        write(QJsonObject{{"call", "CloseNotification"}, {"id", static_cast<int>(id)}});
        // Reason 3 is the specification's code for a notification closed by this call. The record
        // is written first, so a test that reacts to the signal already finds the line.
        emit NotificationClosed(id, 3);
    }

    QStringList GetCapabilities() { return m_capabilities; }

    // Qt D-Bus sends the return value first and then each non-const reference parameter as a
    // further output, so the reply holds four strings.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tovik tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification-recorder");
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    void write(const QJsonObject& record)
    {
        // Opening and closing the file for each record puts the line on disk before the call
        // returns, so the test can read along while the service runs.
        QFile file(m_record);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n");
    }

    QString m_record;
    QStringList m_capabilities;
    uint m_lastId = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tovik.test.NotificationServer")
public:
    // The reference must stay valid for this object's whole life; main declares the notifications
    // first, so they are destroyed last.
    explicit Control(Notifications& notifications) : m_notifications(notifications) {}

public slots:
    void Invoke(uint id, const QString& action)
    {
        // The action has to go out before the closing, as a client may forget the id once it is
        // closed. Reason 2 means dismissed by the user.
        emit m_notifications.ActionInvoked(id, action);
        emit m_notifications.NotificationClosed(id, 2);
    }
    void Dismiss(uint id, uint reason) { emit m_notifications.NotificationClosed(id, reason); }

private:
    Notifications& m_notifications;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: notification_server <record file> <capabilities>\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Empty parts are dropped, so "actions,,body" gives two capabilities and an empty second
    // argument gives none. That argument must still be present.
    Notifications notifications(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]).split(',', Qt::SkipEmptyParts));
    Control control(notifications);
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    // The checks stop at the first failure, and the name comes last: a client that sees it owned
    // finds both objects in place. It fails if another service holds the name.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, exported)
        || !bus.registerObject(QStringLiteral("/control"), &control, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_server: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a waiting test would not see the line
    // while the event loop runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "notification_server.moc"
