// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/dbus_menu.h"

#include <QGuiApplication>
#include <algorithm>

namespace {

// The menu itself is entry 0; its entries count from 1.
constexpr int rootId = 0;

} // namespace

DBusMenu::DBusMenu(QObject* parent)
    : QObject(parent)
{
    // Done in the constructor so that Qt D-Bus can marshal the menu's types before any tray asks
    // for them.
    registerDBusTrayTypes();
}

int DBusMenu::addEntry(const QString& label, std::function<void()> triggered)
{
    // The id is the position plus one, and separators take a number too: after two entries and a
    // separator the next entry gets 4. This stays unique only while nothing is removed from
    // m_entries.
    const int id = int(m_entries.size()) + 1;
    m_entries.append(Entry{id, label, true, false, std::move(triggered)});
    return id;
}

void DBusMenu::addSeparator()
{
    m_entries.append(Entry{int(m_entries.size()) + 1, {}, true, true, {}});
}

void DBusMenu::setEntry(int id, const QString& label, bool enabled)
{
    auto entry =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    // An unknown id or unchanged values end here, so the revision rises and the tray reads again
    // only for a real change.
    if (entry == m_entries.end() || (entry->label == label && entry->enabled == enabled))
        return;
    entry->label = label;
    entry->enabled = enabled;
    ++m_revision;
    // The empty name list asks for every property, so the label goes out even when only the
    // enabled state changed.
    emit itemsPropertiesUpdated({DBusMenuItem{id, propertiesOf(id, {})}}, {});
    // Trays that keep the layout by its revision read it again.
    emit layoutUpdated(m_revision, rootId);
}

// The pointer leads into m_entries and may dangle once an entry is added: use it at once, don't
// keep it.
const DBusMenu::Entry* DBusMenu::find(int id) const
{
    for (const Entry& entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

bool DBusMenu::contains(int id) const
{
    // The menu itself has no Entry, so find() alone would report id 0 as missing.
    return id == rootId || find(id);
}

QVariantMap DBusMenu::propertiesOf(int id, const QStringList& names) const
{
    // Builds the full set first and filters it below. An unknown id leaves the map empty.
    QVariantMap all;
    if (id == rootId) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const Entry* entry = find(id)) {
        if (entry->separator) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry->label);
            all.insert(QStringLiteral("enabled"), entry->enabled);
        }
        all.insert(QStringLiteral("visible"), true);
    }
    if (names.isEmpty())
        return all;
    // Names the entry doesn't have are left out without an error: asking a separator for "label"
    // and "type" gives only "type".
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name))
            asked.insert(name, all.value(name));
    }
    return asked;
}

DBusMenuLayoutItem DBusMenu::layout(int parentId, int depth, const QStringList& names) const
{
    // An unknown parentId still gives an item, with no properties and no children. As the menu is
    // flat, a depth of 1, 5 or -1 gives the same result, and 0 leaves the children out.
    DBusMenuLayoutItem item{parentId, propertiesOf(parentId, names), {}};
    // Only the menu itself has children.
    if (parentId == rootId && depth != 0) {
        for (const Entry& entry : m_entries)
            item.children.append(DBusMenuLayoutItem{entry.id, propertiesOf(entry.id, names), {}});
    }
    return item;
}

DBusMenuItemList DBusMenu::properties(const QList<int>& ids, const QStringList& names) const
{
    DBusMenuItemList items;
    for (int id : ids) {
        if (contains(id))
            items.append(DBusMenuItem{id, propertiesOf(id, names)});
    }
    return items;
}

void DBusMenu::trigger(int id) const
{
    const Entry* entry = find(id);
    // Separators are enabled but hold an empty function, and calling one would throw, hence the
    // last check.
    if (entry && entry->enabled && entry->triggered)
        entry->triggered();
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu* menu)
    : QDBusAbstractAdaptor(menu)
    , m_menu(menu)
{
    // Qt D-Bus sends out the adaptor's signals, so the menu's own are passed on through it.
    connect(menu, &DBusMenu::itemsPropertiesUpdated, this, &DBusMenuAdaptor::ItemsPropertiesUpdated);
    connect(menu, &DBusMenu::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
}

QString DBusMenuAdaptor::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout)
{
    // The layout goes back as a second output value after the revision. Both are read in one call,
    // so they belong together.
    layout = m_menu->layout(parentId, recursionDepth, propertyNames);
    return m_menu->revision();
}

DBusMenuItemList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    return m_menu->properties(ids, propertyNames);
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    // Trays also report events such as hovering or opening, which change nothing here.
    if (eventId == QLatin1String("clicked"))
        m_menu->trigger(id);
}

bool DBusMenuAdaptor::AboutToShow(int)
{
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    // Only unknown ids are reported; the empty list returned says that no menu needs reading
    // again.
    for (int id : ids) {
        if (!m_menu->contains(id))
            idErrors.append(id);
    }
    return {};
}
