// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/dbus_tray_types.h"

#include <QDBusMetaType>
#include <QDBusVariant>

// Turns the tray's structures into D-Bus arguments and back. Each pair of operators must stream
// the same fields in the same order, since that order is the wire signature and the tray reads by
// position. Lists of structures go through Qt's own list operators, which call the ones here for
// each element. The menu layout is the exception: it nests itself, so its children travel inside
// variants. None of this works through Qt D-Bus until registerDBusTrayTypes() has run.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusTrayImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusTrayImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusTrayToolTip& toolTip)
{
    argument.beginStructure();
    // The images go out as an array of structures, written by the image operator above.
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusTrayToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item)
{
    argument.beginStructure();
    // Qt writes the map as a{sv}, each value wrapped in a variant of its own type.
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    argument << keys.id << keys.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    argument >> keys.id >> keys.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // A D-Bus signature can't contain itself, so the array is declared as one of variants. The
    // element type is given up front because an entry without children still writes an empty array
    // of that type.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    // Marshalling the variant calls this operator again for the child: a menu with two entries
    // writes two variants, each holding a structure with an empty array.
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The target may be reused; without this its earlier children would stay in front of the new
    // ones.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        DBusMenuLayoutItem entry;
        // Qt leaves a structure inside a received variant undecoded, as a QDBusArgument, so it is
        // read from there by this same operator.
        child.variant().value<QDBusArgument>() >> entry;
        item.children.append(entry);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

void registerDBusTrayTypes()
{
    // A list is a type of its own to Qt D-Bus, so a structure sent in lists needs both registered.
    // The layout item has no list here because its children go as variants.
    qDBusRegisterMetaType<DBusTrayImage>();
    qDBusRegisterMetaType<DBusTrayImageList>();
    qDBusRegisterMetaType<DBusTrayToolTip>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    // Signals name the lists by their aliases.
    qRegisterMetaType<DBusMenuItemList>("DBusMenuItemList");
    qRegisterMetaType<DBusMenuItemKeysList>("DBusMenuItemKeysList");
}
