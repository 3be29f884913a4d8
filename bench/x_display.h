// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

struct xcb_connection_t;

// An X server of the benchmark's own (Xvfb), so that start-up and playback are measured with real
// windows: started on a free display number, ended with the object.
class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts the server and waits until it takes connections; false when it could not.
    bool start();
    // ":N", the value of DISPLAY for it.
    QString name() const { return m_name; }
    // `base` with DISPLAY naming this server and Qt on its X11 platform.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QProcess m_server;
    QString m_name;
};

// Listens for top-level windows being mapped on a display: connect before starting the process,
// then wait for its first window.
class MapWatch {
public:
    explicit MapWatch(const QString& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool isValid() const;
    // Waits for a window that is not a popup to be mapped on the root window, running the event loop;
    // false after `limitMs`.
    bool waitForMap(int limitMs);
    // The size the window last seen mapped has now.
    QSize windowSize() const;

private:
    // Reads the events that have arrived; whether one of them mapped such a window.
    bool mappedSoFar();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_window = 0;
};

// Fields of /proc/PID/status and /proc/PID/stat, for processes the benchmarks start.
namespace proc {
// A "Name:  value kB" field of /proc/PID/status summed over the process (e.g. "VmRSS"); -1 if unread.
long statusField(qint64 pid, const char* field);
// Voluntary plus involuntary context switches of each thread of the process, by thread name (threads
// of one name summed): how often each woke.
QMap<QString, long> wakeUps(qint64 pid);
// User plus system CPU time of the process so far, in seconds.
double cpuSeconds(qint64 pid);
// The time its live threads have run so far (/proc/PID/task/*/schedstat), in milliseconds: finer than
// cpuSeconds, and, unlike wall time, not stretched by waiting for a busy machine's cores.
double runTimeMs(qint64 pid);
// The same by thread name (threads of one name summed).
QMap<QString, double> runTimesMs(qint64 pid);
// The time each live thread has run so far, by thread id, in milliseconds.
QMap<qint64, double> taskRunTimesMs(qint64 pid);
// What the threads ran since `before` (taskRunTimesMs), by thread name. Counted thread by thread, so
// that one which ended meanwhile takes nothing away (by name, its whole time would be subtracted); its
// run since `before` is left out.
QMap<QString, double> runTimesSinceMs(qint64 pid, const QMap<qint64, double>& before);
// The shared libraries mapped into the process, by path.
QStringList sharedLibraries(qint64 pid);
// Ends a process the benchmark started: asked first, killed if it does not end within 10 s.
void stop(QProcess& process);
} // namespace proc
