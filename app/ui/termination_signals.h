#pragma once
// Ends the program through its normal close when it is told to end from outside: SIGTERM and
// SIGHUP (logout, shutdown, a closed terminal) close the main window as its close button does and
// leave the event loop. When the program is ended without returning from the event loop (the
// connection to the display broke and the platform layer exits), the close still runs on the way
// out.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tq {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; until CloseWith names a close, a signal only ends the event loop.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // closeWindow runs (on the GUI thread) for a signal; closeOnExit when the process exits
    // without having closed. Both at most once.
    void CloseWith(std::function<void()> closeWindow, std::function<void()> closeOnExit);

private:
    void SignalArrived();

    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> closeWindow_;
};

}  // namespace tq
