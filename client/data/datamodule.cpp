/*
 * Implements the data module: logging in, the start-up and shut-down sequences, ad-hoc statements
 * and transactions, and the spreadsheet and Word exports. logIn goes through ServerConnection and
 * fills the login values that every later start-up step reads (DZZ_ID, UserID, WorkYear), so
 * startUp runs the LoginStep first and stops when it fails. Record sets come from the Catalogue by
 * name and are closed before new parameters or command text are set. Spreadsheets and documents
 * live in m_excel and m_word from their New call until the Release call, which takes them out of
 * those members and writes the file through releaseOutput.
 */
#include "datamodule.h"

#include "office/worddocument.h"
#include "office/workbook.h"

#include "errors.h"
#include "services.h"
#include "widgethelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <utility>

namespace corvexa::client {
namespace {
// Set by each constructor; the destructor clears it only when it still points at the TDM being
// destroyed.
TDM* g_instance = nullptr;
} // namespace

// Only LoginResult::Ok gives true. A DataError's text is kept for error(); any other refused
// result gives false and leaves the error text as it was.
bool DirectLogin::run(TDM& dm) {
    try {
        return dm.logIn(m_host, m_user, m_password, m_workYear) == LoginResult::Ok;
    } catch (const DataError& e) {
        m_error = e.message();
        return false;
    }
}

TDM::TDM(std::unique_ptr<SettingsStore> settings, QObject* parent)
    : QObject(parent), m_settings(settings ? std::move(settings) : std::make_unique<SettingsStore>()) {
    m_catalogue = new Catalogue(
        &m_connection, [this] { return login.DZZ_ID; }, this);
    if (m_settings->isUsable()) m_connection.setTls(readTlsOptions(*m_settings));
    m_connection.setWaiter(&m_wait);
    g_instance = this;
}

TDM::~TDM() {
    shutDown();
    if (g_instance == this) g_instance = nullptr;
}

TDM* TDM::instance() {
    return g_instance;
}

// Example: O'Neil becomes 'O''Neil', so the text can go into the SQL built by seedGenerators.
QString TDM::quoted(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// Connects only when there is no socket yet, so a second try after a refused password reuses the
// same connection.
LoginResult TDM::logIn(const QString& hostText, const QString& user, const QString& password, int workYear) {
    if (!m_connection.isConnected()) m_connection.connectTo(hostText);
    qint64 userId = -1;
    QString dzzId;
    // Name and password are trimmed before checking. The stored password is also upper-cased.
    const LoginResult result = m_connection.login(user.trimmed(), password.trimmed(), &userId, &dzzId);
    if (result != LoginResult::Ok) return result;
    login.UserID = qint32(userId);
    login.LoginName = user.trimmed();
    login.LoginPSWD = password.trimmed().toUpper();
    login.DZZ_ID = dzzId;
    login.WorkYear = workYear;
    // Only a zero is replaced with the current year from the program's clock; an earlier value
    // stays.
    if (login.BiYeNianDu == 0) login.BiYeNianDu = clock().today().year();
    // Closed before its parameter is set so that open() queries the new name. The GL_ flags are
    // then read from its current row.
    RecordSet& users = set(u"CDS_DZZUser");
    users.close();
    users.setParam(QStringLiteral("AName"), login.LoginName);
    users.open();
    login.GL_XueSheng = users.value(u"GL_XueSheng").toBool();
    login.GL_ZhiGong = users.value(u"GL_ZhiGong").toBool();
    login.GL_BiYeSh = users.value(u"GL_BiYeSh").toBool();
    login.GL_JieShaoXin = users.value(u"GL_JieShaoXin").toBool();
    // Set last, so a throw while opening the users' set leaves it false; shutDown then neither
    // marks the user off line nor saves settings.
    m_loggedIn = true;
    return result;
}

bool TDM::startUp(LoginStep& loginStep, ShellStep& shell) {
    // 1. The login; without it nothing else is prepared.
    emit startUpStep(QStringLiteral("DoLogin"));
    // On success the login values are filled; every step below reads DZZ_ID, UserID or WorkYear
    // from them.
    if (!loginStep.run(*this)) return false;
    const QString dzz = login.DZZ_ID;
    // Closing each set first makes the new parameters apply when it is next opened. Sets that are
    // only reset here stay closed until something opens them.
    auto reset = [this](const char* name) -> RecordSet& {
        RecordSet& s = set(QString::fromLatin1(name));
        s.close();
        return s;
    };
    // 2. The organization's specialities and classes (opened on first use).
    for (const char* name : {"CDS_ZuanYe", "CDS_BanJi"})
        reset(name).setParam(QStringLiteral("ADZZ_ID"), dzz);
    // 3. The organization.
    RecordSet& org = reset("CDS_DZZ");
    org.setParam(QStringLiteral("ADZZ_ID"), dzz);
    org.open();
    // Read from the current row; steps 9–11 derive XueYuan from this name.
    login.DZZ_Name = org.value(u"DZZ_Name").text();
    // 4. Branches and per-grade figures.
    for (const char* name : {"CDS_XS_DZB", "CDS_ZG_DZB", "CDS_XSTJ_NianJi"}) {
        RecordSet& s = reset(name);
        s.setParam(QStringLiteral("ADZZ_ID"), dzz);
        s.open();
    }
    // 5. Templates.
    reset("CDS_SQL").setParam(QStringLiteral("AUserID"), qint64(login.UserID));
    // 6. The sets bound to the work year.
    for (const char* name :
         {"CDS_XSXZ_Info", "CDS_XSXZ_List", "CDS_XSJS_Info", "CDS_XSJS_BiYe", "CDS_XSJS_List",
          "CDS_ZGXZ_Info", "CDS_ZGXZ_List", "CDS_ZGJS_Info", "CDS_ZGJS_List", "CDS_ZGXZ_ALL", "CDS_ZGJS_ALL",
          "CDS_XSXZ_ALL", "CDS_XSJS_ALL", "CDS_XSJS_BiYe_ALL"}) {
        RecordSet& s = reset(name);
        s.setParam(QStringLiteral("AYear"), qint64(login.WorkYear));
        s.setParam(QStringLiteral("ADZZ_ID"), dzz);
    }
    // 7. Mobile members.
    for (const char* name : {"CDS_XSLD_Info", "CDS_ZGLD_Info"})
        reset(name).setParam(QStringLiteral("ADZZ_ID"), dzz);
    // 8. The identifier generators.
    emit startUpStep(QStringLiteral("seedGenerators"));
    // A DataError from a bad stored identifier is not caught here, so start-up ends before the
    // main window exists.
    seedGenerators();
    // 9. - 11.
    login.XueYuan = OrgUnitName(login.DZZ_Name);
    emit startUpStep(QStringLiteral("LoadTableIDs"));
    LoadTableIDs();
    login.ReportDir = QCoreApplication::applicationDirPath() + QStringLiteral("/FixedReport/");
    // 12. The version check only informs; start-up goes on.
    emit startUpStep(QStringLiteral("CheckVersion"));
    // Its result is ignored.
    CheckVersion();
    // 13. - 14.
    emit startUpStep(QStringLiteral("createMainWindow"));
    shell.createMainWindow(*this);
    shell.setStatus(QStringLiteral("登录用户：") + login.LoginName,
                    QStringLiteral("二级党组织：") + login.DZZ_Name,
                    QStringLiteral("工作年度：") + QString::number(login.WorkYear));
    // 15. - 17.
    emit startUpStep(QStringLiteral("SetCurUser"));
    // The server's current user is set only after the main window is made.
    m_connection.SetCurUser(login.UserID);
    emit startUpStep(QStringLiteral("MarkOnline"));
    MarkOnline();
    emit startUpStep(QStringLiteral("LoadSettings"));
    // Last step: it sets m_settingsLoaded, so a throw at any earlier step leaves SaveSettings with
    // nothing to write.
    LoadSettings();
    return true;
}

// Example: with MaxID "S01-0012" and digits 4, right(4) is "0012" and highest is 12. No row or an
// empty value gives 0. "S01-00x2" fails toInt, and "-001" gives -1; both throw. The generator is
// constructed from highest.
void TDM::seed(TAutoIncNo& generator, const QString& query, int digits) {
    OpenSQL(CDS_Temp(), query);
    const QString maxId = CDS_Temp().isEmpty() ? QString() : CDS_Temp().value(u"MaxID").text();
    CDS_Temp().close();
    bool number = true;
    const int highest = maxId.isEmpty() ? 0 : maxId.right(digits).toInt(&number);
    // Counting on from 0 would hand out numbers that exist already.
    if (!number || highest < 0)
        throw DataError(QStringLiteral("编号“%1”的末%2位不是数字，无法接着它编出新的编号。\n\n"
                                       "请管理员更正这个编号后再登录。")
                            .arg(maxId)
                            .arg(digits));
    generator = TAutoIncNo(highest);
}

void TDM::seedGenerators() {
    const QString dzz = login.DZZ_ID;
    // The member queries below filter on these prefixes, so they must be built before any seed
    // call.
    XSZBPrefix = QStringLiteral("S") + dzz + u'-';
    ZGZBPrefix = QStringLiteral("G") + dzz + u'-';
    XSDYPrefix = QStringLiteral("X") + dzz + u'-';
    ZGDYPrefix = QStringLiteral("Z") + dzz + u'-';
    // Branches count from every branch of the organization, members only
    // from identifiers that carry the prefix.
    seed(XSZBNo, QStringLiteral("Select Max(ZB_ID) as MaxID from DZB_XS where DZZ_ID=") + quoted(dzz), 4);
    seed(ZGZBNo, QStringLiteral("Select Max(ZB_ID) as MaxID from DZB_ZG where DZZ_ID=") + quoted(dzz), 4);
    seed(XSDYNo,
         QStringLiteral("Select Max(DY_ID) as MaxID from Stud_DYInfo where DY_ID LIKE ") +
             quoted(XSDYPrefix + u'%'),
         6);
    seed(ZGDYNo,
         QStringLiteral("Select Max(DY_ID) as MaxID from Staff_DYInfo where DY_ID LIKE ") +
             quoted(ZGDYPrefix + u'%'),
         6);
}

// Both IDs start at -1, so a table missing from Sys_Tables stays -1. When a name appears twice,
// the last row wins. Field indexes are looked up once, outside the loop.
void TDM::LoadTableIDs() {
    RecordSet& t = CDS_Temp();
    OpenSQL(t, QStringLiteral("Select TabID,TabName from Sys_Tables"));
    login.StaffTabID = -1;
    login.StudTabID = -1;
    const int id = t.requireField(u"TabID");
    const int name = t.requireField(u"TabName");
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString table = t.value(r, name).text();
        if (table == u"Staff_DYInfo") login.StaffTabID = int(t.value(r, id).toInt());
        if (table == u"Stud_DYInfo") login.StudTabID = int(t.value(r, id).toInt());
    }
    t.close();
}

// Takes the first row of the descending order. No rows counts as up to date.
bool TDM::CheckVersion() {
    RecordSet& t = CDS_Temp();
    OpenSQL(t, QStringLiteral("Select * from DZZ_Ver order by DZZ_Version DESC"));
    if (t.isEmpty()) {
        t.close();
        return true;
    }
    t.first();
    const QString stored = t.value(u"DZZ_Version").text();
    const QString memo = t.value(u"memo").text();
    t.close();
    // A byte-wise comparison of the trimmed stored text against the built-in version. With dates
    // written as yyyy-MM-dd this follows date order: "2008-06-22" against "2009-01-05" is older,
    // so the notice is shown.
    if (QByteArray(kClientVersion) >= stored.trimmed().toUtf8()) return true;
    ShowInfo(QStringLiteral(
                 "有新版本软件可以下载，请到网站上下载新版软件并重新安装！\n\n您当前使用的软件版本是：") +
             QString::fromLatin1(kClientVersion) + QStringLiteral("\n\n可下载的新版本软件版本是：") + stored +
             QStringLiteral("\n") + QStringLiteral("可下载的新版本软件简单描述：") + memo);
    return false;
}

// Works on the CDS_DZZUser row that logIn opened, and does nothing when that set is closed or
// empty.
void TDM::MarkOnline() {
    RecordSet& users = set(u"CDS_DZZUser");
    try {
        if (!users.isOpen() || users.isEmpty()) return;
        users.edit();
        users.setValue(u"Cur_Version", Value::fromText(QString::fromLatin1(kClientVersion)));
        users.setValue(u"UserOnline", Value::fromBool(true));
        users.post();
        // Rows the server refused are dropped locally, so no change stays pending in the set.
        if (users.applyUpdates() != 0) users.cancelUpdates(); // not reported
    } catch (const ConnectionError&) {
        // Listed before the DataError handler so that a lost connection goes on to the caller.
        // Other data errors only cancel the pending change.
        throw;
    } catch (const DataError&) {
        users.cancelUpdates();
    }
}

// Skipped before a successful login or without a socket, since the update needs the server. The
// result of applyUpdates is ignored.
void TDM::goOffline() {
    if (!m_loggedIn || !m_connection.isConnected()) return;
    RecordSet& users = set(u"CDS_DZZUser");
    try {
        if (!users.isOpen()) users.open();
        if (users.isEmpty()) return;
        users.edit();
        users.setValue(u"UserOnline", Value::fromBool(false));
        users.post();
        users.applyUpdates();
    } catch (const DataError&) {
        // The program is ending; the server marks nothing else.
    }
}

void TDM::LoadSettings() {
    letters = readLetterSettings(*m_settings, login.XueYuan, login.DZZ_Name, clock().today());
    m_settingsLoaded = true;
}

void TDM::SaveSettings() {
    // Settings never read this run would overwrite the saved ones with
    // empty defaults (a start-up that failed after the login).
    if (m_settingsLoaded) writeLetterSettings(*m_settings, letters);
}

// The flag lets shutDown run once, whether it is called directly or from the destructor. goOffline
// needs the connection, so disconnect comes after it.
void TDM::shutDown() {
    if (m_shutDown) return;
    m_shutDown = true;
    goOffline();
    m_connection.disconnect();
    if (m_loggedIn) SaveSettings();
}

// Closing first makes open() run the new command text, not the one the set last had.
void TDM::OpenSQL(RecordSet& set, const QString& text) {
    set.close();
    set.setCommandText(text);
    set.open();
}

void TDM::ExecSQL(RecordSet& set, const QString& text) {
    set.close();
    set.setCommandText(text);
    set.execute();
}

void TDM::BeginTrans() {
    m_connection.BeginTrans();
}
bool TDM::loginNameTaken(const QString& name) {
    return m_connection.loginNameTaken(name);
}
void TDM::CommitTrans() {
    m_connection.CommitTrans();
}
void TDM::RollbackTrans() {
    m_connection.RollbackTrans();
}

void TDM::applyOrRaise(RecordSet& set) {
    set.post();
    // A non-zero count means rows were refused; RaiseApplyError reports them.
    if (set.applyUpdates() != 0) RaiseApplyError();
}

// A failed BeginTrans is shown and the body never runs. A failure in the body or the commit is
// shown with the DataError's message or else what().
bool TDM::inTransaction(const std::function<void()>& body) {
    try {
        BeginTrans();
    } catch (const DataError& e) {
        ShowTransError(e.message());
        return false;
    }
    try {
        body();
        CommitTrans();
        return true;
    } catch (const std::exception& e) {
        const auto* data = dynamic_cast<const DataError*>(&e);
        ShowTransError(data ? data->message() : QString::fromUtf8(e.what()));
        try {
            RollbackTrans();
        } catch (const DataError&) {
            // A lost connection rolls the transaction back on the server.
        }
        return false;
    }
}

// Fixed items replace the combo's contents. Otherwise the combo is filled from the named set's
// field. A field with no code list throws a DataError naming the field.
void TDM::fillCodeCombo(QComboBox* combo, const QString& memberField, bool candidate) {
    const auto list = Catalogue::codeListFor(memberField, candidate);
    if (!list) throw DataError(QStringLiteral("字段 %1 没有代码表").arg(memberField));
    if (!list->fixedItems.isEmpty()) {
        combo->clear();
        combo->addItems(list->fixedItems);
        return;
    }
    FillComboFromSet(combo, set(list->set), list->field);
}

// An empty or missing ExportDir setting falls back to the office default folder.
QString TDM::exportFolder() {
    const QVariant folder = m_settings->value(QStringLiteral("ExportDir"));
    return folder.toString().isEmpty() ? office::defaultExportFolder() : folder.toString();
}

namespace {
// Shows the reason first, because EAbort carries no text of its own.
void abortWith(const office::OfficeResult& result) {
    ShowError(result.text());
    throw EAbort();
}
} // namespace

bool TDM::ExcelNewSheet() {
    // Clears any success message left from an earlier export before a new workbook begins.
    m_excelSuccess.clear();
    m_excel =
        std::make_unique<office::Workbook>(office::OutputTarget{exportFolder(), &office::fileService()});
    if (office::OfficeResult r = m_excel->newSheet(); !r) {
        // Reset before the throw so excel() is null and the Excel* writers do nothing.
        m_excel.reset();
        abortWith(r);
    }
    return true;
}

bool TDM::ExcelNewBook() {
    m_excelSuccess.clear();
    m_excel =
        std::make_unique<office::Workbook>(office::OutputTarget{exportFolder(), &office::fileService()});
    if (office::OfficeResult r = m_excel->newBook(); !r) {
        m_excel.reset();
        abortWith(r);
    }
    return true;
}

void TDM::ExcelAddSheet(const QString& templateFile, int index, const QString& name) {
    // Unlike the cell writers, which skip quietly, adding a sheet without a workbook throws.
    if (!m_excel) throw DataError(office::kExcelOpenError);
    if (office::OfficeResult r = m_excel->addSheet(templateFile, index, name); !r) throw DataError(r.text());
}

void TDM::ExcelCell(int row, int column, const QString& text) {
    if (m_excel) m_excel->setCell(row, column, text);
}

void TDM::ExcelNumber(int row, int column, const QString& text) {
    if (m_excel) m_excel->setNumber(row, column, text);
}

void TDM::ExcelTitle(int row, int column, const QString& text) {
    if (m_excel) m_excel->setTitle(row, column, text);
}

void TDM::ExcelTableHeader(int row) {
    if (m_excel) m_excel->setTableHeader(row);
}

// Moving the workbook and the message out clears both, even when the workbook is not open and
// nothing is written, so the next export starts empty.
void TDM::ExcelRelease(const QString& subject) {
    if (!m_excel) return;
    std::unique_ptr<office::Workbook> book = std::move(m_excel);
    const QString success = std::exchange(m_excelSuccess, QString());
    if (!book->isOpen()) return;
    if (const auto written = releaseOutput(*book, subject)) tellWritten(success, *written);
}

// Retries only folder failures while the output is still open. Example: the release fails on the
// folder, the user answers Yes and picks a folder that passes prepareFolder, the new folder is
// set, and the next pass writes there. A No or a cancelled choice discards the output.
template <class Output>
std::optional<office::OfficeResult> TDM::releaseOutput(Output& output, const QString& subject) {
    for (;;) {
        office::OfficeResult r = output.release(subject);
        if (r) return r;
        if (!r.folderFailed || !output.isOpen()) {
            ShowError(r.text());
            return std::nullopt;
        }
        // The folder cannot take it: the user may choose another and the
        // file goes there.
        if (AskConfirm(r.text() + QStringLiteral("\n\n是否选择其他导出文件夹？")) != MessageAnswer::Yes ||
            !chooseExportFolder()) {
            output.discard();
            return std::nullopt;
        }
        output.setFolder(exportFolder());
    }
}

// Returns silently only when no text was asked for and the file was opened. A file that was not
// opened gets the plain notice.
void TDM::tellWritten(const QString& text, const office::OfficeResult& written) {
    // A file nothing opened is told even when the output asked for no notice.
    if (text.isEmpty() && written.opened) return;
    const QString notice = text.isEmpty() ? QStringLiteral("文件已经导出。") : text;
    if (messages().showWritten(notice, written.path, written.opened))
        office::fileService().openFolderOf(written.path);
}

// An empty name means the dialog was cancelled. A folder refused by prepareFolder has its reason
// shown and leaves the setting unchanged.
bool TDM::chooseExportFolder(QWidget* parent) {
    const QString folder =
        office::fileService().folderName(parent, QStringLiteral("选择导出文件夹"), exportFolder());
    if (folder.isEmpty()) return false;
    QString reason;
    if (!office::prepareFolder(folder, &reason)) {
        ShowError(reason);
        return false;
    }
    m_settings->setValue(QStringLiteral("ExportDir"), folder);
    return true;
}

bool TDM::WordNewDoc(const QString& templateFile) {
    m_word =
        std::make_unique<office::WordDocument>(office::OutputTarget{exportFolder(), &office::fileService()});
    if (office::OfficeResult r = m_word->newDocument(templateFile); !r) {
        // Reset before the throw so the Word* calls give false or 0 with no document.
        m_word.reset();
        abortWith(r);
    }
    return true;
}

bool TDM::WordGotoBookmark(const QString& name) {
    return m_word && m_word->gotoBookmark(name);
}

bool TDM::WordFillBookmark(const QString& name, const QString& text) {
    return m_word && m_word->fillBookmark(name, text);
}

// 0 rows when no document is open.
int TDM::WordInsertRows(int n) {
    return m_word ? m_word->insertRows(n) : 0;
}

bool TDM::WordSetCell(int table, int row, int column, const QString& text) {
    return m_word && m_word->setCell(table, row, column, text);
}

// The document is taken out of m_word before any check, so word() is null afterwards whatever the
// result.
bool TDM::WordRelease(const QString& subject, const QString& success) {
    if (!m_word) return false;
    std::unique_ptr<office::WordDocument> document = std::move(m_word);
    if (!document->isOpen()) return false;
    const auto written = releaseOutput(*document, subject);
    if (!written) return false;
    tellWritten(success, *written);
    return true;
}

} // namespace corvexa::client
