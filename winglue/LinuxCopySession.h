#pragma once
#include "winglue/CopySession.h"
#include "winglue/FileCopy.h"
#include "winglue/MediumFolders.h"
#include "winglue/MediumLock.h"

// The copy session of the Linux port: the medium's lock (winglue/MediumLock), its folders and
// work folder (winglue/MediumFolders), the copy methods, writer and sources of
// winglue/FileCopy, and the read-back of winglue/ReadBack. A medium that another copy is
// writing is left alone: its copies end MediumBusy, and no folder is made on it.
class LinuxCopySession : public CopySession {
public:
    explicit LinuxCopySession(const RemovableDrive& drive);
    ~LinuxCopySession() override;
    LinuxCopySession(const LinuxCopySession&) = delete;
    LinuxCopySession& operator=(const LinuxCopySession&) = delete;

    const RemovableDrive& Medium() const override { return m_drive; }
    bool MakeFolder(const QByteArray& relative) override;
    CopyResult CopyFile(const QByteArray& src, const MediumPath& dst, const CopyRequest& request) override;
    FlushMark MarkFlush() override;
    bool Flush(const FlushMark& mark) override;
    std::vector<CopyOutcome> VerifyFiles(const QList<CopyToVerify>& copies, const VerifiedCopy& verified) override;
    CopyOutcome CommitFile(const MediumPath& dst, Temporary& temporary, bool replace) override;
    void LetCachedPagesGo(const Temporary& temporary) override;
    void DiscardFile(Temporary& temporary) override;
    QByteArray WriteCatalogue(const QByteArray& name, const QByteArray& bytes, int* error) override;
    bool TellsCaseApart() override;
    void CloseFolders() override;

private:
    const RemovableDrive m_drive;
    MediumLock m_lock; // let go of last, once nothing of the medium is held
    MediumFolders m_folders;
    CopyMethods m_methods; // ends first: the sources read ahead are dropped before the folders close
};
