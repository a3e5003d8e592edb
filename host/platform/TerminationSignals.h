#pragma once

#include <QObject>

class QSocketNotifier;

namespace tovik::platform {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so the web view's
// profile (local storage included) is written out as on closing the window.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}
