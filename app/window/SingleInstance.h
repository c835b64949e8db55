#pragma once
// One window per user: a program started while another runs hands its file (or nothing, which
// just brings that window forward) to the running one over a local socket and ends. The
// socket is the user's own: in $XDG_RUNTIME_DIR when set, else named after the user id in the
// temporary folder. A socket left by a program that crashed is taken over.
//
// Threads: the main thread (the server answers through its event loop).
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace corvanel::window {

QString InstanceSocketName();

// True when a running program took the file; false when none answers (this one is first).
bool HandToRunningInstance(const QString& file, int timeoutMs = 2000);

class InstanceServer : public QObject {
    Q_OBJECT
  public:
    // `opened` receives each file handed over; an empty one asks only for the window.
    explicit InstanceServer(std::function<void(const QString&)> opened, QObject* parent = nullptr);
    // False when the socket could not be made (the program still runs, alone).
    bool Listen();

  private:
    void Accept();

    std::function<void(const QString&)> FOpened;
    QLocalServer* FServer = nullptr;
};

} // namespace corvanel::window
