#pragma once
// File dialogs and "open this file for the user" go through one service, so
// that tests can replace them with a recorder.
#include <QString>
#include <QStringList>

class QWidget;

namespace corvexa::office {

class FileService {
public:
    virtual ~FileService() = default;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // The dialog adds defaultSuffix (without the dot) to a name typed without
    // one, before it asks whether to overwrite an existing file.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter, const QString& defaultSuffix = {}) = 0;
    // Hands a written file to the desktop's default application.
    virtual bool openForUser(const QString& path) = 0;
    // A folder chosen by the user, starting at `start`; empty when cancelled.
    virtual QString folderName(QWidget* parent, const QString& caption, const QString& start) = 0;
    // Shows the folder holding the file in the desktop's file manager.
    virtual bool openFolderOf(const QString& path) = 0;
};

class DesktopFileService : public FileService {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, const QString& defaultSuffix = {}) override;
    bool openForUser(const QString& path) override;
    QString folderName(QWidget* parent, const QString& caption, const QString& start) override;
    bool openFolderOf(const QString& path) override;
};

// Answers dialogs from queues filled by the test and records what would have
// been opened.
class RecordingFileService : public FileService {
public:
    QStringList openAnswers;
    QStringList saveAnswers;
    QStringList opened;
    QStringList asked; // captions of the dialogs shown, in order
    QStringList folderAnswers;
    QStringList foldersShown; // folders opened for the user
    bool canOpen = true;      // false: the desktop has no program for the files

    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    // Adds the default suffix to an answer without one, as the dialog does.
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, const QString& defaultSuffix = {}) override;
    bool openForUser(const QString& path) override;
    QString folderName(QWidget* parent, const QString& caption, const QString& start) override;
    bool openFolderOf(const QString& path) override;
};

// The service in use: the desktop's until another is installed; install()
// hands back the previous one.
FileService& fileService();
FileService* installFileService(FileService* service);

} // namespace corvexa::office
