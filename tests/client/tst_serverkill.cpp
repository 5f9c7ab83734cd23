// The server killed with SIGKILL in the middle of each transactional
// operation of the program: after the Nth statement of the transaction, for
// N = 1, 2, … until the operation completes. Every time, the database read
// after the restart holds exactly what it held before the operation, and the
// run that completes changes it. The same on both engines.
#include "app/dlgmodify.h"
#include "clientfixture.h"
#include "data/dateedit.h"
#include "data/errors.h"
#include "data/listview.h"
#include "data/services.h"
#include "db/database.h"
#include "import/importkinds.h"
#include "import/memberstore.h"
#include "memberframefixture.h"
#include "members/dlgchangezb.h"
#include "members/dlgyubei.h"
#include "members/memberentry.h"
#include "members/memberoperations.h"
#include "org/branchtree.h"
#include "org/frameorg.h"
#include "org/orgpopulation.h"
#include "org/orgstatistics.h"
#include "sql/schema.h"
#include "transfer/dlgjiansaody.h"
#include "transfer/framegraduates.h"
#include "transfer/framemobile.h"
#include "transfer/letters.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <functional>

using namespace corvexa;
using namespace corvexa::client;

namespace {

Value day(const char* text) {
    return Value::fromDateTime(QDate::fromString(QLatin1String(text), Qt::ISODate).startOfDay());
}

void select(ListView* list, int row) {
    list->clearSelection();
    list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    list->setRowSelected(row, true);
}

int rowOf(ListView* list, const QString& id) {
    return list->rowOfKey(id);
}

// The organization's graduates of the year shown with the given numbers.
QList<int> shownPositions(const TFrameBYS& frame, const QStringList& ids) {
    QList<int> out;
    for (int p = 0; p < frame.shownRows().size(); ++p)
        if (ids.contains(frame.cellText(p, 0))) out << p;
    return out;
}

// Presses 确定 after fill; the dialog's own checks decide.
std::function<int(QDialog&)> okAfter(std::function<void(QDialog&)> fill) {
    return [fill](QDialog& dialog) {
        fill(dialog);
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    };
}

} // namespace

class TestServerKill : public QObject, testing::ClientFixture {
    Q_OBJECT

    // Every row of every table as sorted texts, table by table; of the users'
    // table the accounts only (a login marks its user online).
    QMap<QString, QStringList> contents() {
        QMap<QString, QStringList> out;
        QString error;
        auto db = db::openDatabase(m_server.url(), &error);
        if (!db) {
            out[QStringLiteral("<database>")] << error;
            return out;
        }
        sql::Translator translator(sql::Schema::standard(), db->backend());
        for (const sql::TableDef& table : sql::Schema::standard().tables()) {
            // Not the record of stored applies, which the log-in's on-line mark adds to.
            if (table.name == u"Sys_Applied") continue;
            // Logging in marks the user on line: that change and its audit rows
            // are not the operation's. Of the users the accounts are compared;
            // not their passwords, which the server turns into hashes at start
            // and at a login against one still in clear.
            sql::TranslateOptions secret;
            secret.allowSecret = true;
            const bool users = table.name == u"DZZ_Users";
            const QString query = users ? QStringLiteral("Select UserID,LoginName from DZZ_Users")
                                  : table.name == u"Sys_Audit"
                                      ? QStringLiteral("Select * from Sys_Audit where TableName<>'DZZ_Users'")
                                      : QStringLiteral("Select * from ") + table.name;
            const auto t = users ? translator.translate(query, secret) : translator.translate(query);
            const db::QueryResult r = db->run(*t);
            QStringList& rows = out[table.name];
            if (!r.ok) rows << r.error;
            for (const auto& row : r.rows) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                rows << cells.join(u'|');
            }
            rows.sort();
        }
        return out;
    }

    static QString firstDifference(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b) {
        for (auto it = a.constBegin(); it != a.constEnd(); ++it)
            if (b.value(it.key()) != it.value())
                return QStringLiteral("%1: %2 rows before, %3 after")
                    .arg(it.key())
                    .arg(it.value().size())
                    .arg(b.value(it.key()).size());
        return {};
    }

    // Two graduates of this year in the organization, not numbered yet.
    static inline const QStringList kGraduates = {QStringLiteral("X01-900003"), QStringLiteral("X01-900004")};
    void addGraduates() {
        if (m_server.scalar(
                QStringLiteral("Select Count(*) from Stud_BiYe where DY_ID='%1'").arg(kGraduates[0])) != u"0")
            return;
        const QString branch =
            m_server.scalar(QStringLiteral("Select Min(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        for (const QString& id : kGraduates) {
            QVERIFY(m_server.exec(
                QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,DangYuanLX,QianYueDW) VALUES "
                               "('%1','毕业生','正式','某研究所')")
                    .arg(id)));
            QVERIFY(m_server.exec(QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) VALUES "
                                                 "('%1','01','%2',2026)")
                                      .arg(id, branch)));
        }
    }

    // One operation of the program on a freshly started data module.
    using Operation = std::function<void(TDM&)>;

    // Runs the operation with the server set to die after statement n of a
    // transaction. True when it died.
    bool attempt(const Operation& operation, int n) {
        QString error;
        if (!m_server.restart(&error, {QStringLiteral("CORVEXA_TEST_KILL_AT=%1").arg(n)})) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_messages.clear();
        {
            auto dm = startedModule(QStringLiteral("admin"));
            if (!dm) {
                qWarning("no start-up");
                return false;
            }
            m_messages.script({MessageAnswer::Yes}); // the branch delete's question
            // As the program's event handling does: what no operation caught is shown.
            runAction([&] { operation(*dm); });
        }
        bool lost = false;
        for (const auto& shown : m_messages.shown())
            lost = lost || shown.text.contains(QStringLiteral("与服务器的连接已断开"));
        if (!lost) return false;
        // The program reported the loss because the server ended.
        return m_server.waitForEnd();
    }

    void survivesKills(const Operation& operation) {
        const auto before = contents();
        int kills = 0;
        for (int n = 1;; ++n) {
            QVERIFY2(n <= 80, "the operation never completed");
            const bool killed = attempt(operation, n);
            if (QTest::currentTestFailed()) return;
            QString error;
            if (killed) QVERIFY2(m_server.restart(&error), qPrintable(error));
            const auto after = contents();
            if (killed) {
                ++kills;
                QVERIFY2(after == before, qPrintable(QStringLiteral("killed after statement %1: %2")
                                                         .arg(n)
                                                         .arg(firstDifference(before, after))));
                continue;
            }
            // Completed without a kill: it stored something, and it was
            // killed at every statement before that.
            QVERIFY2(after != before,
                     qPrintable(m_messages.shown().isEmpty() ? QStringLiteral("nothing stored")
                                                             : m_messages.shown().last().text));
            QCOMPARE(kills, n - 1);
            QVERIFY(kills >= 2);
            qInfo("killed at %d points", kills);
            return;
        }
    }

    // A student candidate in organization 01's first branch (pre-review since
    // 2026-06-01), with a ZYS number when one is given.
    bool addCandidate(const QString& id, const QString& name, const QString& zysNo = {}) {
        const QString branch =
            m_server.scalar(QStringLiteral("Select Min(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        const QString record =
            zysNo.isEmpty()
                ? QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,DangYuanLX) VALUES ('%1','%2','预审')")
                      .arg(id, name)
                : QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,DangYuanLX,ZYS_No) VALUES "
                                 "('%1','%2','预审','%3')")
                      .arg(id, name, zysNo);
        return m_server.exec(record) &&
               m_server.exec(QStringLiteral("Insert into Stud_YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES "
                                            "('%1','01','%2','2026-06-01')")
                                 .arg(id, branch));
    }

    // The member frame of the branch with the operations' dialogs answered
    // by the given function.
    static std::unique_ptr<testing::MemberFrameOnBranch> frameOn(TDM& dm, bool staff, int branch,
                                                                 std::function<int(QDialog&)> answer) {
        auto f = testing::memberFrameOn(dm, staff, branch);
        f->frame->operations().execDialog = std::move(answer);
        return f;
    }

private slots:
    void initTestCase() { QVERIFY2(startServer({}, kDemo), qPrintable(m_error)); }

    void newMember() {
        survivesKills([](TDM& dm) {
            auto f = frameOn(dm, false, 0, okAfter([](QDialog&) {}));
            TFrameDY& frame = *f->frame;
            RecordSet& info = frame.infoSet(Current);
            frame.operations().execDialog = okAfter([&](QDialog&) {
                info.setText(u"Name", QStringLiteral("新党员"));
                for (const char* field : {"Sex", "JiGuan", "MinZhu", "BanJi", "NianJi", "XueLi", "ZuanYe"})
                    info.setText(QString::fromLatin1(field), QStringLiteral("男"));
                info.setText(u"DangYuanLX", QStringLiteral("预备"));
                info.setValue(u"ChuShengRQ", day("2004-05-06"));
                info.setValue(u"RuDangRQ", day("2026-06-01"));
                info.setValue(u"BiYeRQ", day("2027-07-01"));
                frame.journalSet(Added).setText(u"XinZenLX", QStringLiteral("转入"));
            });
            frame.operations().newMember();
        });
    }

    void toProbationary() {
        QVERIFY(
            addCandidate(QStringLiteral("X01-900001"), QStringLiteral("候选甲"), QStringLiteral("ZYS-1")));
        survivesKills([](TDM& dm) {
            auto f = testing::memberFrameOn(dm, false, 0);
            TFrameDY& frame = *f->frame;
            frame.operations().execDialog =
                okAfter([](QDialog& d) { static_cast<TDlgYuBei&>(d).edtRuDang->setDate(QDate(2026, 7, 1)); });
            frame.FrameShow();
            ListView* list = frame.list(PreReview);
            const int row = rowOf(list, QStringLiteral("X01-900001"));
            if (row < 0) return;
            select(list, row);
            frame.operations().toProbationary();
        });
    }

    void decrease() {
        survivesKills([](TDM& dm) {
            auto f = frameOn(dm, false, 1, okAfter([](QDialog& d) {
                                 auto& dialog = static_cast<TDlgJianSaoDY&>(d);
                                 dialog.cmbType->setCurrentIndex(1);
                                 dialog.edtDate->setDate(QDate(2026, 7, 8));
                             }));
            ListView* list = f->frame->list(Current);
            // Two members, so that the kills fall between their rows too.
            list->clearSelection();
            for (int r : {0, 2}) {
                list->setCurrentRow(r, QItemSelectionModel::NoUpdate);
                list->setRowSelected(r, true);
            }
            f->frame->operations().decrease();
        });
    }

    void moveAcrossPopulations() {
        survivesKills([](TDM& dm) {
            auto f = frameOn(dm, false, 1, okAfter([](QDialog& d) {
                                 auto& dialog = static_cast<TDlgChangeZB&>(d);
                                 dialog.openPage(true);
                                 dialog.tvStaff->setCurrentItem(dialog.tvStaff->topLevelItem(0)->child(0));
                             }));
            select(f->frame->list(Current), 0);
            f->frame->operations().moveToBranch(Current);
        });
    }

    // A branch with journal rows is deleted after the question, and the
    // branches after it are numbered again.
    void deleteBranch() {
        QVERIFY(m_server.exec(QStringLiteral(
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S01-0098','01',0,'待删支部')")));
        QVERIFY(
            m_server.exec(QStringLiteral("Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) "
                                         "VALUES ('X01-900002','01','S01-0098','2026-03-01','试验')")));
        survivesKills([](TDM& dm) {
            BranchTreeWidget widget(kStudentBranches.dragTag);
            TBranchTree branches(dm, &widget, kStudentBranches);
            branches.build();
            QTreeWidgetItem* root = widget.topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i)
                if (nodeOf(root->child(i)).NodeID == u"S01-0098") widget.setCurrentItem(root->child(i));
            branches.deleteBranch();
        });
    }

    // A mobile member decreased: his journal row, his roster row gone, his
    // record no longer mobile; three statements that stand or fall together.
    void decreaseMobileMember() {
        survivesKills([](TDM& dm) {
            TFrameLD frame(dm, studentMobiles());
            frame.FrameInit();
            frame.grid()->setCurrentIndex(frame.grid()->model()->index(0, 0));
            frame.execDialog = [](QDialog& dialog) {
                static_cast<TDlgJianSaoDY&>(dialog).cmbType->setCurrentIndex(0);
                return int(QDialog::Accepted);
            };
            frame.decrease();
        });
    }

    // Two graduates of the year numbered in one go: both numbers or neither.
    void numberGraduates() {
        addGraduates();
        survivesKills([](TDM& dm) {
            LetterService letters(dm, dm.login.ReportDir);
            TFrameBYS_ALL frame(dm, letters);
            frame.FrameInit();
            frame.execDialog = [](QDialog&) { return int(QDialog::Accepted); }; // the proposed start
            frame.selectRows(shownPositions(frame, kGraduates));
            frame.actXiaoNei->trigger();
        });
    }

    // A graduate's edits: his member record and his transfer record.
    void saveGraduate() {
        addGraduates();
        survivesKills([](TDM& dm) {
            LetterService letters(dm, dm.login.ReportDir);
            TFrameBYS_ALL frame(dm, letters);
            frame.FrameInit();
            frame.selectRows(shownPositions(frame, {kGraduates[0]}));
            auto* unit = qobject_cast<QLineEdit*>(frame.editor(QStringLiteral("QianYueDW")));
            auto* memo = qobject_cast<QLineEdit*>(frame.editor(QStringLiteral("Memo")));
            QTest::keyClicks(unit, QStringLiteral(" Lab"));
            QTest::keyClicks(memo, QStringLiteral("called"));
            frame.actPost->trigger();
        });
    }

    // The statistics' figures of the branches, the organization and the
    // grades, stored together.
    void countOrganization() {
        survivesKills([](TDM& dm) {
            TFrameDZZ frame(dm, studentOrganization());
            frame.FrameInit();
            frame.statistics().countOrganization(); // the question answered yes
        });
    }

    // A candidate's edits on the pre-review page: his record and his
    // pre-review row together.
    void savePreReview() {
        QVERIFY(addCandidate(QStringLiteral("X01-900005"), QStringLiteral("候选乙")));
        survivesKills([](TDM& dm) {
            auto f = testing::memberFrameOn(dm, false, 0);
            TFrameDY& frame = *f->frame;
            frame.FrameShow();
            frame.openPage(1 + PreReview);
            TFrameBasic::SelectItemByCaption(QStringLiteral("X01-900005"), frame.list(PreReview));
            QTest::keyClicks(frame.panel(PreReview)->editor(QStringLiteral("Name")), QStringLiteral("B"));
            auto* date =
                qobject_cast<DateEdit*>(frame.panel(PreReview)->editor(QStringLiteral("List:YuSenRQ")));
            date->setDate(QDate(2026, 6, 2));
            emit date->dateEdited(date->date());
            frame.action(QStringLiteral("actYS_Save"))->trigger();
        });
    }

    // Two candidates deleted after the question: their records and rows.
    void deleteCandidates() {
        for (const char* id : {"X01-900006", "X01-900007"})
            QVERIFY(addCandidate(QLatin1String(id), QStringLiteral("候选丁")));
        survivesKills([](TDM& dm) {
            auto f = testing::memberFrameOn(dm, false, 0);
            TFrameDY& frame = *f->frame;
            frame.FrameShow();
            ListView* list = frame.list(PreReview);
            list->clearSelection();
            for (const char* id : {"X01-900006", "X01-900007"}) {
                const int row = rowOf(list, QLatin1String(id));
                if (row < 0) return;
                list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
                list->setRowSelected(row, true);
            }
            frame.operations().deleteCandidates(); // the question answered yes
        });
    }

    // A new candidate: his record and his pre-review row.
    void newCandidate() {
        survivesKills([](TDM& dm) {
            auto f = frameOn(dm, false, 0, okAfter([](QDialog& d) {
                                 testing::fillMissingFields(static_cast<MemberEntryDialog&>(d));
                             }));
            f->frame->operations().newCandidate();
        });
    }

    // A new login name and password: both or neither. The account is put
    // back after, for the logins of the cases that follow.
    void changeAccount() {
        survivesKills([](TDM& dm) {
            client::changeAccount(dm, nullptr, [](TDlgModify& dialog) {
                dialog.edtNewName->setText(QStringLiteral("admin2"));
                dialog.edtNewPSWD1->setText(QStringLiteral("demo2"));
                dialog.edtNewPSWD2->setText(QStringLiteral("demo2"));
                dialog.accept();
                return dialog.result();
            });
        });
        QVERIFY(m_server.exec(QStringLiteral(
            "Update DZZ_Users Set LoginName='admin',LoginPSWD='demo' where LoginName='admin2'")));
    }

    // Three members read from a sheet: their records, then their rows.
    void importMembers() {
        survivesKills([](TDM& dm) {
            const QString branch = dm.set(u"CDS_XS_DZB").value(u"ZB_ID").text();
            MemberStore store(dm, importKind(ImportWindow::XSImportEXL), branch);
            const QList<ColumnEntry> mapping = {{QStringLiteral("Name"), 1}, {QStringLiteral("Sex"), 2}};
            const QHash<QString, QString> titles = {{QStringLiteral("Name"), QStringLiteral("姓名")},
                                                    {QStringLiteral("Sex"), QStringLiteral("性别")}};
            auto cell = [](int row, int column) {
                return column == 1 ? QStringLiteral("导入%1").arg(row) : QStringLiteral("女");
            };
            if (store.fill(mapping, titles, cell, 1, 3, [](int, int) { return true; })) store.store();
        });
    }
};

QTEST_MAIN(TestServerKill)
#include "tst_serverkill.moc"
