// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The structures that the tray's two D-Bus interfaces (org.kde.StatusNotifierItem and
// com.canonical.dbusmenu) send, with their marshalling.

// An image as the tray takes it: (iiay), ARGB32 pixels in network byte order.
struct DBusTrayImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using DBusTrayImageList = QList<DBusTrayImage>;

// A tool tip: (sa(iiay)ss), an icon by name or by images, a title and a longer description.
struct DBusTrayToolTip {
    QString iconName;
    DBusTrayImageList images;
    QString title;
    QString description;
};

// One menu entry's properties: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

// Properties an entry no longer has: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// An entry with its children, each child a variant holding the same structure: (ia{sv}av).
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusTrayImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusTrayImage& image);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusTrayToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusTrayToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);

// Makes the structures above known to Qt D-Bus; safe to call more than once.
void registerDBusTrayTypes();

Q_DECLARE_METATYPE(DBusTrayImage)
Q_DECLARE_METATYPE(DBusTrayToolTip)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
