// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x_display.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <unistd.h>
#include <xcb/xcb.h>

// Runs a private Xvfb server, notices the first ordinary window mapped on it, and reads a
// process's figures from /proc. XDisplay has to be started before its name is of use. A MapWatch
// then connects to that name and subscribes to the root window before the measured process is
// launched, because X reports only what happens after the subscription. The window id kept by the
// wait is the one whose size is asked for later. The proc functions hold no state and read by pid,
// so they need the process still running.
XDisplay::~XDisplay()
{
    if (m_server.state() != QProcess::NotRunning)
        proc::stop(m_server);
}

bool XDisplay::start()
{
    // The first number with neither a lock file nor a socket, high enough to stay clear of real ones.
    int number = 90;
    // Either trace rules a number out: with a lock file for 90 and nothing for 91, the display
    // becomes :91.
    while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    m_name = QStringLiteral(":%1").arg(number);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
                   {m_name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    // Kept as it is between the processes measured: by
                    // default the server resets, refusing connections,
                    // each time its last client leaves.
                    QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(30000);
    // A started process may not be listening yet, hence the repeated attempts. If Xvfb exits, the
    // loop ends at once instead of using up the 30 s.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        // xcb_connect returns an object even when it fails, so the error is asked of that object
        // and it is disconnected in both cases.
        xcb_connection_t* probe = xcb_connect(m_name.toLatin1().constData(), nullptr);
        const bool up = !xcb_connection_has_error(probe);
        xcb_disconnect(probe);
        if (up)
            return true;
        QThread::msleep(20);
    }
    return false;
}

QProcessEnvironment XDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

MapWatch::MapWatch(const QString& display)
{
    m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    // On the root window this mask reports changes to its direct children, which are the top-level
    // windows.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // Waiting for the check means the server has handled the subscription before the constructor
    // returns, so a process started afterwards cannot map its window unnoticed. The result is null
    // on success, which free accepts.
    free(xcb_request_check(m_connection, cookie));
}

MapWatch::~MapWatch()
{
    xcb_disconnect(m_connection);
}

bool MapWatch::isValid() const
{
    return !xcb_connection_has_error(m_connection);
}

bool MapWatch::mappedSoFar()
{
    bool mapped = false;
    // The queue is drained even after a match, since each event is allocated by xcb and must be
    // freed here. Only the first match of a batch sets m_window.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        // The top bit marks events sent by another client and is masked off: 0x93 becomes 0x13, a
        // map event. Popups such as menus set override_redirect.
        if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY && !map->override_redirect && !mapped) {
            mapped = true;
            m_window = map->window;
        }
        free(event);
    }
    return mapped;
}

bool MapWatch::waitForMap(int limitMs)
{
    if (!isValid())
        return false;
    // Events already read into xcb's queue would not make the socket readable again, so they are
    // looked at before the notifier is relied on.
    if (mappedSoFar())
        return true;
    // The event loop keeps running meanwhile, so that servers in this process answer the app.
    QEventLoop loop;
    bool mapped = false;
    QSocketNotifier readable(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        // A lost connection also ends the wait, with mapped still false.
        if ((mapped = mappedSoFar()) || !isValid())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return mapped;
}

QSize MapWatch::windowSize() const
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
    // A window that no longer exists gives no reply, and so an invalid size.
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    free(geometry);
    return size;
}

namespace proc {

namespace {
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

long field(const QByteArray& status, const char* name)
{
    // The colon keeps a name from matching a longer one that begins with it. "VmRSS:   5120 kB"
    // gives 5120.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

long statusField(qint64 pid, const char* name)
{
    return field(read(QStringLiteral("/proc/%1/status").arg(pid)), name);
}

QMap<QString, long> wakeUps(qint64 pid)
{
    QMap<QString, long> counts;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = read(tasks.filePath(task) + QStringLiteral("/status"));
        const QString name =
            QString::fromLocal8Bit(read(tasks.filePath(task) + QStringLiteral("/comm")).trimmed());
        // A thread that ended after the listing reads as -1, which is raised to 0 so that it takes
        // nothing from the sum.
        counts[name] += std::max(0L, field(status, "voluntary_ctxt_switches")) +
                        std::max(0L, field(status, "nonvoluntary_ctxt_switches"));
    }
    return counts;
}

double cpuSeconds(qint64 pid)
{
    // The name in parentheses may hold spaces: the fields are counted from after it.
    const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last parenthesis is sought because the name may contain some itself. Skipping it and the
    // space makes the process state index 0.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after the name.
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QMap<QString, double> runTimesMs(qint64 pid)
{
    QMap<QString, double> times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name =
            QString::fromLocal8Bit(read(tasks.filePath(task) + QStringLiteral("/comm")).trimmed());
        // The first number is the time on a CPU in nanoseconds. An unreadable file counts as 0.
        times[name] +=
            read(tasks.filePath(task) + QStringLiteral("/schedstat")).split(' ').first().toLongLong() / 1e6;
    }
    return times;
}

QMap<qint64, double> taskRunTimesMs(qint64 pid)
{
    QMap<qint64, double> times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        times[task.toLongLong()] =
            read(tasks.filePath(task) + QStringLiteral("/schedstat")).split(' ').first().toLongLong() / 1e6;
    return times;
}

QMap<QString, double> runTimesSinceMs(qint64 pid, const QMap<qint64, double>& before)
{
    QMap<QString, double> times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QMap<qint64, double> now = taskRunTimesMs(pid);
    for (auto it = now.begin(); it != now.end(); ++it) {
        const QString name = QString::fromLocal8Bit(
            read(tasks.filePath(QString::number(it.key())) + QStringLiteral("/comm")).trimmed());
        // A thread started since `before` counts in full: one going from 12 to 20 ms adds 8, a new
        // one at 5 ms adds 5.
        times[name] += it.value() - before.value(it.key(), 0);
    }
    return times;
}

double runTimeMs(qint64 pid)
{
    double total = 0;
    for (double time : runTimesMs(pid))
        total += time;
    return total;
}

QStringList sharedLibraries(qint64 pid)
{
    QSet<QString> paths;
    for (const QByteArray& line : read(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        // Only mappings of files have a path; anonymous memory and entries like [heap] contain no
        // slash. A library mapped in several segments is kept once by the set.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        // Searching within the name also accepts versioned libraries such as libc.so.6.
        if (QFileInfo(path).fileName().contains(QLatin1String(".so")))
            paths.insert(path);
    }
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    return sorted;
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace proc
