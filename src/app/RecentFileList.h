#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;

namespace vbfleet {

class SettingsStore;

// The compile lists loaded last, most recent first, shown in attached menu
// items. The items' data holds the path; their text is the path as shown.
class RecentFileList {
public:
    static constexpr int kMaxFiles = 5;

    explicit RecentFileList(SettingsStore &store);

    // Reads the remembered paths; they live in the settings store's section.
    void setSection(const QString &section);
    void attachMenuItem(QAction *item);
    void add(const QString &path);
    void save();

    QStringList files() const { return m_files; }
    // The path an attached item stands for, or empty.
    static QString pathOf(const QAction *item);

private:
    void updateItems();

    SettingsStore &m_store;
    QString m_section;
    QStringList m_files;
    QList<QPointer<QAction>> m_items;
};

} // namespace vbfleet
