#include "app/RecentFileList.h"

#include "config/Settings.h"
#include "services/SettingsStore.h"

#include <QAction>

namespace vbfleet {

namespace {

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}
} // namespace

RecentFileList::RecentFileList(SettingsStore &store)
    : m_store(store)
{
}

void RecentFileList::setSection(const QString &section)
{
    m_section = section;
    m_files.clear();
    for (const QString &path : readSetting(m_store, Setting::RecentFiles).toStringList()) {
        if (!path.isEmpty() && m_files.size() < kMaxFiles)
            m_files.append(path);
    }
    updateItems();
}

void RecentFileList::attachMenuItem(QAction *item)
{
    m_items.append(item);
    updateItems();
}

void RecentFileList::add(const QString &path)
{
    m_files.removeIf([&](const QString &f) { return samePath(f, path); });
    m_files.prepend(path);
    while (m_files.size() > kMaxFiles)
        m_files.removeLast();
    updateItems();
}

void RecentFileList::save()
{
    writeSetting(m_store, Setting::RecentFiles, m_files);
}

QString RecentFileList::pathOf(const QAction *item)
{
    return item ? item->data().toString() : QString();
}

void RecentFileList::updateItems()
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QAction *item = m_items[i];
        if (!item)
            continue;
        const bool used = i < m_files.size();
        const QString path = used ? m_files[i] : QString();
        item->setData(path);
        // "&" would otherwise turn into a mnemonic and vanish from the path.
        item->setText(QString(path).replace(u'&', QStringLiteral("&&")));
        item->setVisible(used);
    }
}

} // namespace vbfleet
