// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/dbus_tray_types.h"
#include "platform/desktop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

class DBusMenu;
class Player;

// The tray icon as the freedesktop StatusNotifierItem on a D-Bus connection: registered with the
// desktop's org.kde.StatusNotifierWatcher, its tool tip the book playing, a click shows the window,
// and its menu ("Mostrar Quillora", "Pausa" or "Reproducir", "Salir") goes over
// com.canonical.dbusmenu. It counts as shown while the watcher has taken it and a tray (a host)
// is there to show it.
class StatusNotifierItem : public TrayIcon {
    Q_OBJECT

public:
    StatusNotifierItem(QDBusConnection bus, Player& player, WindowActions window, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    bool shown() const override { return m_shown; }
    // The bus name the item is known by; empty when it could not be registered.
    QString serviceName() const { return m_serviceName; }

    // What the item's interface reads and does.
    QString status() const;
    DBusTrayToolTip toolTip() const;
    DBusTrayImageList iconPixmap() const;
    void activate() const;
    void togglePlayback() const;

signals:
    void toolTipChanged();
    void statusChanged();

private slots:
    // Asks the watcher whether a tray is there to show the item.
    void askForHost();

private:
    // Hands the item to the watcher, then asks for a tray.
    void registerWithWatcher();
    void setShown(bool shown);
    void followPlayer();

    QDBusConnection m_bus;
    Player& m_player;
    WindowActions m_window;
    DBusMenu* m_menu;
    int m_playEntry = 0;
    QString m_serviceName;
    QDBusServiceWatcher m_watcher;
    bool m_shown = false;
    QString m_announcedStatus;
    QStringList m_announcedToolTip;
    mutable DBusTrayImageList m_pixmaps;
};

// org.kde.StatusNotifierItem
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(DBusTrayImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(DBusTrayToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("quillora"); }
    QString title() const { return QStringLiteral("Quillora"); }
    QString status() const { return m_item->status(); }
    int windowId() const { return 0; }
    QString iconName() const { return QString::fromLatin1(applicationId); }
    DBusTrayImageList iconPixmap() const { return m_item->iconPixmap(); }
    DBusTrayToolTip toolTip() const { return m_item->toolTip(); }
    // A click is the window, not the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public slots:
    void Activate(int x, int y);
    // A middle click pauses or resumes.
    void SecondaryActivate(int x, int y);
    // The tray shows the menu itself, from Menu.
    void ContextMenu(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};
