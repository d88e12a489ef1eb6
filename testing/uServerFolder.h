#pragma once

#include <filesystem>

// A fresh folder under /var/lib/velto/tests that the Firebird server's user
// can write (owner firebird, mode 0770): backups and restored databases that
// the server writes go there. Removed with its contents when the object goes.
class TServerWritableFolder {
public:
    TServerWritableFolder();
    ~TServerWritableFolder();
    TServerWritableFolder(const TServerWritableFolder &) = delete;
    TServerWritableFolder &operator=(const TServerWritableFolder &) = delete;

    const std::filesystem::path &Path() const { return FPath; }
    std::filesystem::path operator/(const std::filesystem::path &name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};
