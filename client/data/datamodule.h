#pragma once
// TDM: the one object through which the program reaches its data. It owns the
// connection, every record set, the identifier generators, the login values
// and the letter settings, and runs the start-up sequence.
#include "catalogue.h"
#include "connection.h"
#include "helpers.h"
#include "office/officeresult.h"
#include "serverwait.h"
#include "settings.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace corvexa::office {
class Workbook;
class WordDocument;
} // namespace corvexa::office

class QComboBox;

namespace corvexa::client {

class TDM;

struct LoginValues {
    qint32 UserID = -1;
    QString LoginName;
    QString LoginPSWD;
    QString DZZ_ID;
    QString DZZ_Name;
    QString XueYuan;
    int WorkYear = 0;
    int BiYeNianDu = 0;
    bool GL_XueSheng = false;
    bool GL_ZhiGong = false;
    bool GL_BiYeSh = false;
    bool GL_JieShaoXin = false;
    QString ReportDir;
    int StudTabID = -1;
    int StaffTabID = -1;
};

// The login step of the start-up: true when the login closed with OK and the
// login values are filled (through TDM::logIn).
class LoginStep {
public:
    virtual ~LoginStep() = default;
    virtual bool run(TDM& dm) = 0;
};

// Logs in with given values, without a dialog.
class DirectLogin : public LoginStep {
public:
    DirectLogin(QString host, QString user, QString password, int workYear)
        : m_host(std::move(host)), m_user(std::move(user)), m_password(std::move(password)),
          m_workYear(workYear) {}
    bool run(TDM& dm) override;
    QString error() const { return m_error; }

private:
    QString m_host, m_user, m_password;
    int m_workYear;
    QString m_error;
};

// The main window's part of the start-up.
class ShellStep {
public:
    virtual ~ShellStep() = default;
    virtual void createMainWindow(TDM& dm) = 0;
    virtual void setStatus(const QString& user, const QString& organization, const QString& workYear) = 0;
};

class TDM : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClientVersion = "2008-06-22";

    // settings: where the letter settings live (nullptr: the machine's place).
    explicit TDM(std::unique_ptr<SettingsStore> settings = {}, QObject* parent = nullptr);
    ~TDM() override;

    // The shared instance (the one constructed last and still alive).
    static TDM* instance();

    ServerConnection& connection() { return m_connection; }
    // The machine's settings (registry key or settings file).
    SettingsStore& settings() { return *m_settings; }
    Catalogue& catalogue() { return *m_catalogue; }
    RecordSet& set(QStringView name) { return (*m_catalogue)[name]; }
    RecordSet& CDS_Temp() { return set(u"CDS_Temp"); }
    RecordSet& CDS_Temp2() { return set(u"CDS_Temp2"); }

    LoginValues login;
    LetterSettings letters;

    QString XSZBPrefix, ZGZBPrefix, XSDYPrefix, ZGDYPrefix;
    TAutoIncNo XSZBNo, ZGZBNo, XSDYNo, ZGDYNo;

    // Connects to the host typed at login ("host" or "host:port", port 211),
    // checks name and password, and on success fills the login values and
    // opens CDS_DZZUser on the user's row. Throws ConnectionError.
    LoginResult logIn(const QString& hostText, const QString& user, const QString& password, int workYear);

    // The start-up sequence; false when the login did not succeed and the
    // program is to end.
    bool startUp(LoginStep& login, ShellStep& shell);
    // Destruction sequence: off line, connection closed, settings saved.
    void shutDown();

    // Ad-hoc statements through CDS_Temp or CDS_Temp2.
    void OpenSQL(RecordSet& set, const QString& text);
    void ExecSQL(RecordSet& set, const QString& text);
    // A text value as a quoted literal, inner quotes doubled.
    static QString quoted(const QString& text);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // Whether a user of any organization has the login name.
    bool loginNameTaken(const QString& name);
    // Posts and applies a set inside a bracket; failed rows raise EApplyError.
    static void applyOrRaise(RecordSet& set);
    // BeginTrans; body; CommitTrans. On any failure the text is shown in the
    // transaction-error box and the transaction rolled back; false then.
    bool inTransaction(const std::function<void()>& body);

    // Seeds the four generators from the highest stored numbers; a highest
    // number that does not end in digits is refused (DataError).
    void seedGenerators();
    void LoadTableIDs();
    bool CheckVersion();
    void MarkOnline();
    void goOffline();
    void LoadSettings();
    // Writes the letter settings, only when LoadSettings read them this run.
    void SaveSettings();

    // Spreadsheet output of the exports: a workbook file written on release
    // into the export folder and opened for the user. ExcelNewSheet and
    // ExcelNewBook show "打开Excel时出现错误！" with the reason and throw EAbort
    // when no workbook can be made; ExcelAddSheet throws DataError.
    bool ExcelNewSheet();
    bool ExcelNewBook();
    void ExcelAddSheet(const QString& templateFile, int index, const QString& name);
    void ExcelCell(int row, int column, const QString& text);
    // A count or a value of a numeric field: a number in the workbook when
    // the text reads as one.
    void ExcelNumber(int row, int column, const QString& text);
    // The sheet's title, centred over its table when printed.
    void ExcelTitle(int row, int column, const QString& text);
    // The caption row of the sheet's table, printed at the top of every page.
    void ExcelTableHeader(int row);
    // The workbook being written (null between exports).
    office::Workbook* excel() const { return m_excel.get(); }
    // Writes the workbook named after what it holds and opens it; a failure is
    // shown, and a folder that cannot be written offers to choose another.
    // Nothing happens without a workbook. The success message an export asked
    // for is shown only once the file is written, with the file's path and a
    // button that opens its folder.
    void ExcelRelease(const QString& subject = QStringLiteral("导出"));
    // The message to show when the workbook being written reaches its file.
    void ExcelSuccessMessage(const QString& text) { m_excelSuccess = text; }

    // Documents from a Word template, filled through its bookmarks and first
    // table. WordNewDoc shows "打开Word时出现错误！" with the reason and throws
    // EAbort when the template cannot be opened. WordRelease writes the
    // document into the export folder and opens it for the user (a failure is
    // shown; false then); the document is let go either way.
    bool WordNewDoc(const QString& templateFile);
    bool WordGotoBookmark(const QString& name);
    bool WordFillBookmark(const QString& name, const QString& text);
    int WordInsertRows(int n);
    bool WordSetCell(int table, int row, int column, const QString& text);
    office::WordDocument* word() const { return m_word.get(); }
    // success: the notice shown with the file's path once it is written.
    bool WordRelease(const QString& subject = QStringLiteral("文档"), const QString& success = {});
    // The export folder (a setting; by default a folder under the documents).
    QString exportFolder();
    // Lets the user choose the export folder through the file service; the
    // setting changes only to a folder that can be written (else it is said).
    bool chooseExportFolder(QWidget* parent = nullptr);

    // Fills a drop-down list for a member field from its code table (or its
    // fixed items).
    void fillCodeCombo(QComboBox* combo, const QString& memberField, bool candidate = false);

signals:
    void startUpStep(const QString& step);

private:
    void seed(TAutoIncNo& generator, const QString& query, int digits);
    // Writes a workbook or document; a folder that cannot take it offers
    // another. The written file, or nothing when it was not written (said).
    template <class Output>
    std::optional<office::OfficeResult> releaseOutput(Output& output, const QString& subject);
    // The notice of a written file (text, or a plain one when a file nothing
    // opened needs telling); its "打开文件夹" shows the folder.
    void tellWritten(const QString& text, const office::OfficeResult& written);

    ServerConnection m_connection;
    ServerWait m_wait{m_connection}; // offers "取消" while a request waits long
    Catalogue* m_catalogue;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<office::Workbook> m_excel;
    QString m_excelSuccess;
    std::unique_ptr<office::WordDocument> m_word;
    bool m_loggedIn = false;
    bool m_shutDown = false;
    bool m_settingsLoaded = false; // the letter settings were read this run
};

// The shared data module.
inline TDM& DM() {
    return *TDM::instance();
}

} // namespace corvexa::client
