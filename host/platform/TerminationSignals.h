#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tovik::platform {

// Turns SIGTERM, SIGINT and SIGHUP (how a desktop session ends its programs) into an orderly quit
// on the event loop, so the web view's profile (local storage included) is written out as on
// closing the window: `onSignal` when set, otherwise the event loop's quit.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    std::function<void()> onSignal;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}
