#pragma once
// While it lives, the calling thread, and every thread it starts meanwhile,
// is held to file permissions even when running as root: the capabilities
// that override them are dropped from its effective set and raised again at
// the end. A file of mode 000 then cannot be opened, as for any other user.
// ok() is false where that cannot be done (the test then skips); for another
// user it is true and nothing changes.
namespace hmtest {

class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced();
  ~FilePermissionsEnforced();
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;

  bool ok() const { return FOk; }

 private:
  bool FOk = false;
  bool FDropped = false;
  unsigned FOldEffective = 0;
};

}  // namespace hmtest
