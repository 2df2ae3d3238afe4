// SPDX-License-Identifier: MIT
// File, "Open Recent": the last ten pictures opened or saved.
#include "Main.h"
#include "MainDesktop.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace Quorrel {

void DesktopIntegration::createRecent()
{
    m_recentMenu = new QMenu(QStringLiteral("Open &Recent"), &m_form);
    m_recentMenu->setObjectName(QStringLiteral("OpenRecentMenu"));
    m_form.File1->insertMenu(m_form.SaveAsItem, m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &DesktopIntegration::fillRecentMenu);
    fillRecentMenu();
}

void DesktopIntegration::fillRecentMenu()
{
    m_recentMenu->clear();
    int number = 0;
    for (const QString& file : m_recent.files()) {
        // A picture that was moved or deleted since stays listed, greyed, until it is back.
        const QFileInfo info(file);
        const QString text
            = QStringLiteral("&%1  %2  (%3)")
                  .arg(++number % 10)
                  .arg(info.fileName().replace(QLatin1Char('&'), QLatin1String("&&")),
                      QDir::toNativeSeparators(info.path()).replace(QLatin1Char('&'), QLatin1String("&&")));
        QAction* item = m_recentMenu->addAction(text);
        item->setEnabled(info.isFile());
        item->setData(file);
        connect(item, &QAction::triggered, this, [this, file] {
            if (!openPicture(file))
                m_recent.remove(file);
        });
    }
    if (number == 0) {
        m_recentMenu->addAction(QStringLiteral("&No pictures yet"))->setEnabled(false);
        return;
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(QStringLiteral("&Clear Menu"));
    clear->setObjectName(QStringLiteral("ClearRecentItem"));
    connect(clear, &QAction::triggered, this, [this] { m_recent.clear(); });
}

} // namespace Quorrel
