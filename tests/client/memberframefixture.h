#pragma once
// A member frame on one branch of the demo records, following a branch tree
// of its own as it follows the main window's.
#include "members/memberentry.h"
#include "members/memberframe.h"
#include "members/memberpanel.h"
#include "org/branchtree.h"

#include <QAbstractItemModelTester>
#include <memory>
#include <vector>

namespace corvexa::testing {

struct MemberFrameOnBranch {
    client::BranchTreeWidget tree{0};
    std::unique_ptr<client::TBranchTree> branches;
    std::unique_ptr<client::TFrameDY> frame;
    // What watches the frame (model testers) goes before it.
    std::vector<std::unique_ptr<QObject>> watchers;
};

// The frame prepared as the main window prepares it, on the tree's branch
// with the given position; its lists' models checked while it lives.
inline std::unique_ptr<MemberFrameOnBranch> memberFrameOn(client::TDM& dm, bool staff, int branch) {
    auto f = std::make_unique<MemberFrameOnBranch>();
    f->branches = std::make_unique<client::TBranchTree>(
        dm, &f->tree, staff ? client::kStaffBranches : client::kStudentBranches);
    f->branches->build();
    f->tree.setCurrentItem(f->tree.topLevelItem(0)->child(branch));
    f->frame = std::make_unique<client::TFrameDY>(
        dm, staff ? client::staffMembers() : client::studentMembers(), &f->tree);
    f->frame->FrameInit();
    // Every test on a frame checks its lists' models as it drives them.
    for (int category = 0; category < 4; ++category)
        f->watchers.push_back(std::make_unique<QAbstractItemModelTester>(
            f->frame->list(category)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    return f;
}

// Gives every field the entry dialog still misses a value: a date, "预审" as
// the member kind, any text elsewhere.
inline void fillMissingFields(const client::MemberEntryDialog& entry) {
    for (const QString& missing : entry.missingFields()) {
        client::RecordSet& set = *entry.panel()->setOf(missing);
        const QString field = client::panelFieldName(missing);
        if (set.field(set.fieldIndex(field)).type == client::FieldType::DateTime)
            set.setValue(field, Value::fromDateTime(QDate(2001, 1, 1).startOfDay()));
        else
            set.setText(field, field == u"DangYuanLX" ? QStringLiteral("预审") : QStringLiteral("值"));
    }
}

} // namespace corvexa::testing
