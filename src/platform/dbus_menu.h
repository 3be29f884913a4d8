// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/dbus_tray_types.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// A flat menu of labelled entries and separators, as the desktop's tray shows it through
// com.canonical.dbusmenu: the tray reads the entries, the user clicks one, and a changed label or
// state is announced to the tray.
class DBusMenu : public QObject {
    Q_OBJECT

public:
    explicit DBusMenu(QObject* parent = nullptr);

    // Adds an entry that runs `triggered` when clicked; gives its id.
    int addEntry(const QString& label, std::function<void()> triggered);
    void addSeparator();
    // Changes an entry's label and whether it can be clicked.
    void setEntry(int id, const QString& label, bool enabled);

    // The layout's version, which every change raises.
    uint revision() const { return m_revision; }
    // The entry `parentId` (0, the menu itself, or one of its entries) and, `depth` levels deep (-1:
    // all), its children, each with the properties in `names` (all of them when empty).
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    // The entries `ids` that exist, with the properties in `names`.
    DBusMenuItemList properties(const QList<int>& ids, const QStringList& names) const;
    bool contains(int id) const;
    // What a click on entry `id` does.
    void trigger(int id) const;

signals:
    void itemsPropertiesUpdated(const DBusMenuItemList& updated, const DBusMenuItemKeysList& removed);
    void layoutUpdated(uint revision, int parentId);

private:
    struct Entry {
        int id = 0;
        QString label;
        bool enabled = true;
        bool separator = false;
        std::function<void()> triggered;
    };

    const Entry* find(int id) const;
    QVariantMap propertiesOf(int id, const QStringList& names) const;

    QList<Entry> m_entries;
    uint m_revision = 1;
};

// com.canonical.dbusmenu, on the menu's own object path.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenu* menu);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout);
    DBusMenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    // The menu never changes on being opened: nothing needs reading again.
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const DBusMenuItemList& updatedProps,
                                const DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);

private:
    DBusMenu* m_menu;
};
