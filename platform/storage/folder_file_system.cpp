#include "platform/storage/folder_file_system.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/runtime/text_codec.h"

namespace fs = std::filesystem;

namespace host {

struct FolderFileSystem::File {
  EFI_FILE_PROTOCOL proto{};
  FolderFileSystem *owner = nullptr;
  fs::path path;
  bool writable = false;
  uint64_t position = 0;
  std::vector<fs::path> listing;  // a directory's entries, read at position 0
  size_t next = 0;
};

namespace {

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameName(const std::u16string &a, const std::u16string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

std::u16string NameOf(const fs::path &p) { return Utf8ToUtf16(p.filename().string()); }

std::vector<fs::path> Listing(const fs::path &dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(dir, ec)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The entry of `dir` whose name matches `name` regardless of case.
std::optional<fs::path> FindEntry(const fs::path &dir, const std::u16string &name) {
  for (const fs::path &p : Listing(dir))
    if (SameName(NameOf(p), name)) return p;
  return std::nullopt;
}

std::vector<uint8_t> FileInfo(const fs::path &path, bool is_root, bool read_only) {
  std::error_code ec;
  bool dir = fs::is_directory(path, ec);
  uint64_t size = dir ? 0 : static_cast<uint64_t>(fs::file_size(path, ec));
  std::u16string name = is_root ? u"" : NameOf(path);
  size_t bytes = offsetof(EFI_FILE_INFO, FileName) + (name.size() + 1) * sizeof(CHAR16);
  std::vector<uint8_t> out(bytes, 0);
  auto *info = reinterpret_cast<EFI_FILE_INFO *>(out.data());
  info->Size = bytes;
  info->FileSize = size;
  info->PhysicalSize = (size + 511) / 512 * 512;
  info->Attribute = (dir ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE) | (read_only ? EFI_FILE_READ_ONLY : 0);
  std::memcpy(out.data() + offsetof(EFI_FILE_INFO, FileName), name.c_str(), (name.size() + 1) * sizeof(CHAR16));
  return out;
}

EFI_STATUS CopyOut(const std::vector<uint8_t> &bytes, UINTN *size, VOID *buffer) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (*size < bytes.size()) {
    *size = bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(buffer, bytes.data(), bytes.size());
  *size = bytes.size();
  return EFI_SUCCESS;
}

}  // namespace

FolderFileSystem::FolderFileSystem(fs::path root, bool read_only, std::u16string label)
    : root_(std::move(root)), read_only_(read_only), label_(std::move(label)) {
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (!fs::is_directory(root_)) throw std::invalid_argument("file system root is not a folder: " + root_.string());
  sfs_.owner = this;
  sfs_.proto.Revision = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION;
  sfs_.proto.OpenVolume = OpenVolume;
}

FolderFileSystem::~FolderFileSystem() = default;

void FolderFileSystem::PutFile(const std::string &relative, const std::vector<uint8_t> &bytes) {
  std::string normal = relative;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  while (!normal.empty() && normal.front() == '/') normal.erase(normal.begin());
  fs::path path = root_ / normal;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

FolderFileSystem::File &FolderFileSystem::Of(EFI_FILE_PROTOCOL *This) {
  if (This == nullptr) throw std::logic_error("a file function was called with a null This");
  File *f = reinterpret_cast<File *>(This);
  if (f->owner == nullptr) throw std::logic_error("a file function was called on a closed file");
  return *f;
}

FolderFileSystem::File *FolderFileSystem::NewFile(const fs::path &path, bool writable) {
  auto *f = new File;
  f->owner = this;
  f->path = path;
  f->writable = writable;
  f->proto.Revision = EFI_FILE_PROTOCOL_REVISION;
  f->proto.Open = Open;
  f->proto.Close = Close;
  f->proto.Delete = Delete;
  f->proto.Read = Read;
  f->proto.Write = Write;
  f->proto.GetPosition = GetPosition;
  f->proto.SetPosition = SetPosition;
  f->proto.GetInfo = GetInfo;
  f->proto.SetInfo = SetInfo;
  f->proto.Flush = Flush;
  ++open_;
  return f;
}

EFI_STATUS EFIAPI FolderFileSystem::OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root) {
  FolderFileSystem &self = BoundProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, FolderFileSystem>::From(This);
  if (Root == nullptr) return EFI_INVALID_PARAMETER;
  if (!self.Accessible()) return EFI_DEVICE_ERROR;
  *Root = &self.NewFile(self.root_, !self.read_only_)->proto;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::Open(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, const CHAR16 *FileName, UINT64 OpenMode,
                                         UINT64 Attributes) {
  File &from = Of(This);
  FolderFileSystem &self = *from.owner;
  if (!self.Accessible()) return EFI_DEVICE_ERROR;
  if (NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
  if (OpenMode != EFI_FILE_MODE_READ && OpenMode != (EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE) &&
      OpenMode != (EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE))
    return EFI_INVALID_PARAMETER;
  bool write = (OpenMode & EFI_FILE_MODE_WRITE) != 0;
  if (write && self.read_only_) return EFI_WRITE_PROTECTED;
  std::u16string name(FileName);
  fs::path at = from.path;
  std::error_code ec;
  if (!fs::is_directory(at, ec)) at = at.parent_path();
  if (!name.empty() && name.front() == u'\\') at = self.root_;
  // Split into components.
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : name) {
    if (c == u'\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::u16string &p = parts[i];
    if (p == u".") continue;
    if (p == u"..") {
      if (at == self.root_) return EFI_NOT_FOUND;
      at = at.parent_path();
      continue;
    }
    if (!fs::is_directory(at, ec)) return EFI_NOT_FOUND;
    std::optional<fs::path> found = FindEntry(at, p);
    if (!found) {
      bool last = i + 1 == parts.size();
      if (!last || (OpenMode & EFI_FILE_MODE_CREATE) == 0) return EFI_NOT_FOUND;
      fs::path made = at / Utf16ToUtf8(p);
      if ((Attributes & EFI_FILE_DIRECTORY) != 0) {
        fs::create_directory(made, ec);
      } else {
        std::ofstream(made, std::ios::binary);
      }
      if (!fs::exists(made, ec)) return EFI_DEVICE_ERROR;
      found = made;
    }
    at = *found;
  }
  *NewHandle = &self.NewFile(at, write)->proto;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::Close(EFI_FILE_PROTOCOL *This) {
  File &f = Of(This);
  --f.owner->open_;
  f.owner = nullptr;
  delete &f;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::Delete(EFI_FILE_PROTOCOL *This) {
  File &f = Of(This);
  bool deletable = !f.owner->read_only_ && f.writable && f.path != f.owner->root_;
  std::error_code ec;
  bool removed = deletable && fs::remove(f.path, ec);
  Close(This);
  return removed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

EFI_STATUS EFIAPI FolderFileSystem::Read(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  File &f = Of(This);
  if (BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  std::error_code ec;
  if (fs::is_directory(f.path, ec)) {
    if (f.position == 0 && f.next == 0) f.listing = Listing(f.path);
    if (f.next >= f.listing.size()) {
      *BufferSize = 0;
      return EFI_SUCCESS;
    }
    EFI_STATUS s = CopyOut(FileInfo(f.listing[f.next], false, f.owner->read_only_), BufferSize, Buffer);
    if (!EFI_ERROR(s)) {
      ++f.next;
      f.position = f.next;
    }
    return s;
  }
  uint64_t size = static_cast<uint64_t>(fs::file_size(f.path, ec));
  if (ec) return EFI_DEVICE_ERROR;
  if (f.position > size) return EFI_DEVICE_ERROR;
  uint64_t n = std::min<uint64_t>(*BufferSize, size - f.position);
  if (n != 0 && Buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::ifstream in(f.path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(f.position));
  in.read(static_cast<char *>(Buffer), static_cast<std::streamsize>(n));
  if (n != 0 && !in) return EFI_DEVICE_ERROR;
  f.position += n;
  *BufferSize = n;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::Write(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, const VOID *Buffer) {
  File &f = Of(This);
  if (BufferSize == nullptr || (Buffer == nullptr && *BufferSize != 0)) return EFI_INVALID_PARAMETER;
  std::error_code ec;
  if (fs::is_directory(f.path, ec)) return EFI_UNSUPPORTED;
  if (f.owner->read_only_) return EFI_WRITE_PROTECTED;
  if (!f.writable) return EFI_ACCESS_DENIED;
  std::fstream io(f.path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(f.position));
  io.write(static_cast<const char *>(Buffer), static_cast<std::streamsize>(*BufferSize));
  if (!io) return EFI_DEVICE_ERROR;
  f.position += *BufferSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::GetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position) {
  File &f = Of(This);
  if (Position == nullptr) return EFI_INVALID_PARAMETER;
  std::error_code ec;
  if (fs::is_directory(f.path, ec)) return EFI_UNSUPPORTED;
  *Position = f.position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::SetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position) {
  File &f = Of(This);
  std::error_code ec;
  if (fs::is_directory(f.path, ec)) {
    if (Position != 0) return EFI_UNSUPPORTED;
    f.position = 0;
    f.next = 0;
    return EFI_SUCCESS;
  }
  f.position = Position == ~UINT64(0) ? static_cast<uint64_t>(fs::file_size(f.path, ec)) : Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::GetInfo(EFI_FILE_PROTOCOL *This, const EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer) {
  File &f = Of(This);
  FolderFileSystem &self = *f.owner;
  if (InformationType == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  if (std::memcmp(InformationType, &EFI_FILE_INFO_ID, sizeof(EFI_GUID)) == 0)
    return CopyOut(FileInfo(f.path, f.path == self.root_, self.read_only_), BufferSize, Buffer);
  if (std::memcmp(InformationType, &EFI_FILE_SYSTEM_INFO_ID, sizeof(EFI_GUID)) == 0) {
    size_t bytes = offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel) + (self.label_.size() + 1) * sizeof(CHAR16);
    std::vector<uint8_t> out(bytes, 0);
    EFI_FILE_SYSTEM_INFO info{};
    info.Size = bytes;
    info.ReadOnly = self.read_only_ ? TRUE : FALSE;
    std::error_code ec;
    fs::space_info space = fs::space(self.root_, ec);
    info.VolumeSize = ec ? 0 : space.capacity;
    info.FreeSpace = ec ? 0 : space.available;
    info.BlockSize = 512;
    std::memcpy(out.data(), &info, offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel));
    std::memcpy(out.data() + offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel), self.label_.c_str(), (self.label_.size() + 1) * sizeof(CHAR16));
    return CopyOut(out, BufferSize, Buffer);
  }
  if (std::memcmp(InformationType, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, sizeof(EFI_GUID)) == 0) {
    std::vector<uint8_t> out((self.label_.size() + 1) * sizeof(CHAR16));
    std::memcpy(out.data(), self.label_.c_str(), out.size());
    return CopyOut(out, BufferSize, Buffer);
  }
  return EFI_UNSUPPORTED;
}

// Of the file information only the size of a file opened for writing can be
// changed (the file is cut or grown with zeros); the rest is not kept.
EFI_STATUS EFIAPI FolderFileSystem::SetInfo(EFI_FILE_PROTOCOL *This, const EFI_GUID *InformationType, UINTN BufferSize, const VOID *Buffer) {
  File &f = Of(This);
  if (f.owner->read_only_) return EFI_WRITE_PROTECTED;
  if (InformationType == nullptr || std::memcmp(InformationType, &EFI_FILE_INFO_ID, sizeof(EFI_GUID)) != 0) return EFI_UNSUPPORTED;
  if (Buffer == nullptr || BufferSize < offsetof(EFI_FILE_INFO, FileName)) return EFI_BAD_BUFFER_SIZE;
  std::error_code ec;
  if (fs::is_directory(f.path, ec)) return EFI_UNSUPPORTED;
  if (!f.writable) return EFI_ACCESS_DENIED;
  EFI_FILE_INFO info;
  std::memcpy(&info, Buffer, offsetof(EFI_FILE_INFO, FileName));
  uint64_t size = static_cast<uint64_t>(fs::file_size(f.path, ec));
  if (ec) return EFI_DEVICE_ERROR;
  if (info.FileSize != size) fs::resize_file(f.path, info.FileSize, ec);
  return ec ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FolderFileSystem::Flush(EFI_FILE_PROTOCOL *This) {
  Of(This);
  return EFI_SUCCESS;
}

}  // namespace host
