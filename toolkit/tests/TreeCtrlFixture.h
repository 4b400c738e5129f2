// A tree list control set up as the logger panes set theirs up, with a record of its notifications.
#pragma once

#include "toolkit/CTkTreeCtrl.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class TreeCtrlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The collator of the items follows the application's locale, the date editor the tree's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_tree.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        m_tree.setFont(font);
        m_tree.resize(300, 200);
        m_tree.ModifyExTreeStyle(0, TREE_EX_HEADER);
        m_tree.ModifyTreeStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        m_tree.ModifyExTreeStyle(TREE_EX_MULTISELECT, TREE_EX_FULLROW | TREE_EX_ITEMTIPS | TREE_EX_ROWCLICK);
        m_tree.DeleteColumn(0);
        m_tree.InsertColumn(0, "Label", LVCFMT_LEFT, 150);
        m_tree.InsertColumn(1, "Serial number", LVCFMT_LEFT, 120);
        QObject::connect(&m_tree, &CTkTreeCtrl::Notify, [this](NMTREEVIEW& record, qintptr& result) {
            m_notifications.push_back(record);
            if (onNotify)
                onNotify(record, result);
        });
    }

    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    int CountNotifications(int code) const
    {
        int count = 0;
        for (const NMTREEVIEW& record : m_notifications)
            count += record.code == code ? 1 : 0;
        return count;
    }

    // The column-0 texts of the rows, joined by spaces.
    std::string RowTexts()
    {
        std::string texts;
        for (int row = 0; row < m_tree.model()->rowCount(); ++row) {
            if (!texts.empty())
                texts += ' ';
            texts += m_tree.model()->index(row, 0).data().toString().toStdString();
        }
        return texts;
    }

    std::function<void(NMTREEVIEW&, qintptr&)> onNotify;
    std::vector<NMTREEVIEW> m_notifications;
    CTkTreeCtrl m_tree;
};
