// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/status_notifier_item.h"

#include "app/player.h"
#include "platform/dbus_menu.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QtEndian>

namespace {

// Exports a tray item and its menu on D-Bus and keeps both in step with the player. The
// constructor builds the menu, exports the objects, takes a bus name and only then registers with
// the watcher; a failure on the way leaves the item unregistered and not shown. Registration leads
// to askForHost(), whose answer decides setShown(). Player signals run followPlayer(), which
// compares against the last announced values and emits changes that the adaptor passes on to the
// bus.
constexpr char itemPath[] = "/StatusNotifierItem";
constexpr char menuPath[] = "/MenuBar";
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

QString playLabel(bool playing)
{
    return playing ? QCoreApplication::translate("TrayIcon", "Pausa")
                   : QCoreApplication::translate("TrayIcon", "Reproducir");
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, Player& player, WindowActions window,
                                       QObject* parent)
    : TrayIcon(parent)
    , m_bus(std::move(bus))
    , m_player(player)
    , m_window(std::move(window))
    , m_menu(new DBusMenu(this))
    , m_watcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // The adaptors belong to the objects they are given. registerObject() exports adaptors by
    // default, so both are attached before the paths are registered.
    new StatusNotifierItemAdaptor(this);
    new DBusMenuAdaptor(m_menu);
    m_menu->addEntry(QCoreApplication::translate("TrayIcon", "Mostrar Quillora"), [this] { activate(); });
    // The label is only a start value: followPlayer() replaces it through the kept entry id.
    m_playEntry = m_menu->addEntry(playLabel(false), [this] { togglePlayback(); });
    m_menu->addSeparator();
    m_menu->addEntry(QCoreApplication::translate("TrayIcon", "Salir"), [this] {
        if (m_window.quit)
            m_window.quit();
    });
    // Runs before the objects are exported, so the first tray to read the menu finds the player's
    // real state.
    followPlayer();

    if (!m_bus.registerObject(QString::fromLatin1(itemPath), this) ||
        !m_bus.registerObject(QString::fromLatin1(menuPath), m_menu)) {
        qCWarning(lcDesktop) << "tray: the object paths are taken on this bus";
        return;
    }
    // One item per process, named as the protocol asks: the process id, then the item's number.
    const QString name =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    // For process 4711 the name is "org.kde.StatusNotifierItem-4711-1".
    if (!m_bus.registerService(name)) {
        qCWarning(lcDesktop).noquote() << "tray: no bus name could be taken:" << m_bus.lastError().message();
        return;
    }
    // Stored only once the name is held: the destructor releases a name only when this is set, and
    // registerWithWatcher() sends it.
    m_serviceName = name;

    for (auto signal : {&Player::currentBookChanged, &Player::currentIndexChanged, &Player::playingChanged,
                        &Player::bufferingChanged})
        connect(&m_player, signal, this, &StatusNotifierItem::followPlayer);
    // A tray that comes later, or a desktop shell that restarts, gets the item again.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty owner means the watcher left the bus, so nothing shows the item; a new
                // owner knows nothing of it and needs a fresh registration.
                if (owner.isEmpty())
                    setShown(false);
                else
                    registerWithWatcher();
            });
    // Both signals lead to the same question, since one host leaving does not tell whether another
    // is still there. The connection is by name, so askForHost() has to remain a slot.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(watcherService, watcherPath, watcherService, QString::fromLatin1(signal), this,
                      SLOT(askForHost()));
    // Comes after the owner watch is connected, so a watcher that starts later is still noticed.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(QString::fromLatin1(menuPath));
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
}

QString StatusNotifierItem::status() const
{
    // Without a book the icon says nothing new: a tray may tuck it away.
    return m_player.hasBook() ? QStringLiteral("Active") : QStringLiteral("Passive");
}

// Without a book the title falls back to the application's name and the description stays empty;
// the current book is read only when there is one.
DBusTrayToolTip StatusNotifierItem::toolTip() const
{
    DBusTrayToolTip tip;
    tip.iconName = QString::fromLatin1(applicationId);
    if (m_player.hasBook()) {
        tip.title = m_player.currentBook().title();
        tip.description = m_player.currentChapterTitle();
    } else {
        tip.title = QStringLiteral("Quillora");
    }
    return tip;
}

DBusTrayImageList StatusNotifierItem::iconPixmap() const
{
    // For a tray that cannot find the icon by name (the app run where it is not installed); drawn the
    // first time a tray asks.
    const QIcon icon = QGuiApplication::windowIcon();
    // A null icon leaves the list empty, so a later request tries again; once filled, the list is
    // reused.
    if (m_pixmaps.isEmpty() && !icon.isNull()) {
        for (int size : {22, 32, 48}) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            // Takes the size from the image, not from the loop, because the pixmap can differ from
            // the size asked for. Each pixel needs four bytes.
            DBusTrayImage entry{image.width(), image.height(),
                                QByteArray(image.width() * image.height() * 4, 0)};
            // The protocol wants ARGB in network byte order whatever the machine's own: 0x80FF0000
            // becomes the bytes 80 FF 00 00. In a 22 pixel wide image, x = 2 on row y = 1 starts
            // at byte 4 * (22 + 2) = 96.
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    qToBigEndian(line[x], entry.pixels.data() + 4 * (y * image.width() + x));
            }
            m_pixmaps.append(entry);
        }
    }
    return m_pixmaps;
}

void StatusNotifierItem::activate() const
{
    if (m_window.raise)
        m_window.raise();
}

void StatusNotifierItem::togglePlayback() const
{
    if (m_player.hasBook())
        m_player.pauseOrPlay();
}

// Safe to call as often as signals arrive: the menu entry is set each time, but the tool tip and
// status are announced only when they differ. The remembered values start empty, which no real
// value matches, so the first call records and emits both.
void StatusNotifierItem::followPlayer()
{
    // A book still loading already gets the "Pausa" label.
    m_menu->setEntry(m_playEntry, playLabel(m_player.playingOrLoading()), m_player.hasBook());
    const DBusTrayToolTip tip = toolTip();
    const QStringList shownTip{tip.title, tip.description};
    if (shownTip != m_announcedToolTip) {
        // Remembered before the signal goes out, so a handler that led back here would not
        // announce the same value twice.
        m_announcedToolTip = shownTip;
        emit toolTipChanged();
    }
    if (status() != m_announcedStatus) {
        m_announcedStatus = status();
        emit statusChanged();
    }
}

// Only the bus name is sent; the watcher's side then looks for the item at the protocol's standard
// path, which is why itemPath has to keep its value.
void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // The call is asynchronous, so a slow or absent watcher does not block the interface. As a
    // child of this item, the pending call goes with it and its handler cannot run afterwards.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        const QDBusPendingReply<> reply = *pending;
        // A desktop without a tray ends here too, hence a log entry at info level only.
        if (reply.isError()) {
            qCInfo(lcDesktop).noquote() << "tray: no watcher took the item:" << reply.error().message();
            setShown(false);
            return;
        }
        askForHost();
    });
}

void StatusNotifierItem::askForHost()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        // The property arrives wrapped in a variant. An error counts as no tray, and is tested
        // first so that the value is read only from a good reply.
        setShown(!reply.isError() && reply.value().variant().toBool());
    });
}

// Emits only on a real change, as several replies in a row may bring the same answer.
void StatusNotifierItem::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item)
    , m_item(item)
{
    connect(item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
    // NewStatus carries the new value itself, while NewToolTip has no argument and leaves the tray
    // to read the property again.
    connect(item, &StatusNotifierItem::statusChanged, this, [this] { emit NewStatus(m_item->status()); });
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(QString::fromLatin1(menuPath));
}

// The click's coordinates are not used.
void StatusNotifierItemAdaptor::Activate(int, int)
{
    m_item->activate();
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int)
{
    m_item->togglePlayback();
}
