/*
 * Derives a directory entry's attribute word, size and modification time in whole seconds from its
 * stat data.
 */
#include "winglue/FileAttributes.h"

quint32 AttributeWord(const QByteArray& name, mode_t mode)
{
    if (S_ISDIR(mode))
        return faDirectory;
    if (!S_ISREG(mode))
        return faSysFile;
    quint32 attr = faArchive;
    if (!(mode & S_IWUSR))
        attr |= faReadOnly;
    // For example, .profile with mode 0444 gives 0x20 + 0x01 + 0x02 = 0x23.
    if (name.startsWith('.'))
        attr |= faHidden;
    return attr;
}

FindData FindDataOf(const QByteArray& name, const struct stat& st)
{
    return FindData{AttributeWord(name, st.st_mode), static_cast<quint64>(st.st_size),
                    static_cast<qint64>(st.st_mtim.tv_sec)};
}
