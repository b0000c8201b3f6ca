/*
 * Asks the UDisks2 service over the system bus about one disk, and has it open the disk or unmount
 * what is on it. Describe, OpenDevice and UnmountAll share their first steps: Connect makes sure
 * of a live connection, ManagedObjects fetches the service's object tree, and FindDisk picks the
 * disk's block object and its partitions out of it. Nothing of that tree is kept between calls;
 * only the connection's name and the text of the last failure stay in the object. Replies go
 * through ResultOf, which turns D-Bus error names into UDisksResult.
 */
#include "platform/CUDisks2.h"

#include <fcntl.h>
#include <unistd.h>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <climits>
#include <cstdlib>
#include <map>

namespace {
using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;
}  // namespace
// The macro specializes a Qt template, so it has to stand at global scope, between the two unnamed
// namespaces.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ObjectMap)

namespace {
const QString SERVICE = QStringLiteral("org.freedesktop.UDisks2");
const QString BLOCK = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString DRIVE = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString PARTITION = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString FILESYSTEM = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
// Ten seconds: listing the objects waits for no password, so a silent service fails here long
// before the five minutes allowed below.
constexpr int QUERY_TIMEOUT_MS = 10000;
// A call that may wait for the user to type a password.
constexpr int INTERACTIVE_TIMEOUT_MS = 300000;

// Looks the connection up in Qt's table by name; that is why the class need only keep a string.
QDBusConnection Named(const std::string& name) { return QDBusConnection(QString::fromStdString(name)); }

// The function-local static runs the registration once for the process, however many connections
// are made.
void RegisterTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ObjectMap>();
    return true;
  }();
  (void)registered;
}

// Byte strings of the service end with a NUL.
std::string FromByteString(const QByteArray& bytes) {
  // Built with the explicit size and then stripped at the end: "/dev/sdb" plus NUL becomes
  // "/dev/sdb", without which the comparison in FindDisk would never match.
  std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Unpacks an array of byte strings element by element. A property that is missing arrives as an
// invalid variant and gives an empty list.
std::vector<std::string> ByteStringList(const QVariant& value) {
  std::vector<std::string> list;
  if (!value.canConvert<QDBusArgument>()) return list;
  const QDBusArgument argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    QByteArray bytes;
    argument >> bytes;
    list.push_back(FromByteString(bytes));
  }
  argument.endArray();
  return list;
}

QString ObjectPathOf(const QVariant& value) { return value.value<QDBusObjectPath>().path(); }

// Resolves symlinks, so a /dev/disk/by-id name ends up as the node it points to, such as /dev/sdb.
// A node that cannot be resolved is returned unchanged. The buffer comes from realpath's malloc
// and is freed here.
std::string Canonical(const std::string& node) {
  char* resolved = ::realpath(node.c_str(), nullptr);
  if (!resolved) return node;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

// Goes from the specific to the general, and the order matters: the exact error names first, then
// the message text of other UDisks2 errors, then FAILED for whatever else the service reports.
// lastError is written only for an error reply, so a success leaves the previous text in place.
UDisksResult ResultOf(const QDBusMessage& reply, std::string& lastError) {
  if (reply.type() != QDBusMessage::ErrorMessage) return UDisksResult::OK;
  QString name = reply.errorName();
  lastError = (name + ": " + reply.errorMessage()).toStdString();
  // A prefix match, because the service has longer variants of this name, such as
  // NotAuthorizedDismissed when the user closes the password dialog.
  if (name.startsWith(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized"))) return UDisksResult::NOT_AUTHORIZED;
  if (name == QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted")) return UDisksResult::NOT_MOUNTED;
  if (name == QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy")) return UDisksResult::BUSY;
  if (name.startsWith(QStringLiteral("org.freedesktop.UDisks2.Error.")) &&
      reply.errorMessage().contains(QStringLiteral("Read-only file system"), Qt::CaseInsensitive)) {
    return UDisksResult::READ_ONLY;
  }
  if (name.startsWith(QStringLiteral("org.freedesktop.UDisks2.Error.")) &&
      reply.errorMessage().contains(QStringLiteral("busy"), Qt::CaseInsensitive)) {
    return UDisksResult::BUSY;
  }
  if (name.startsWith(QStringLiteral("org.freedesktop.UDisks2."))) return UDisksResult::FAILED;
  // No service, no such object, no bus: the desktop path does not exist here.
  return UDisksResult::ABSENT;
}

// Every object of the service with its interfaces and properties, in one call.
bool ManagedObjects(QDBusConnection bus, ObjectMap& objects, std::string& lastError) {
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, QStringLiteral("/org/freedesktop/UDisks2"),
                                                     QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("GetManagedObjects"));
  QDBusMessage reply = bus.call(call, QDBus::Block, QUERY_TIMEOUT_MS);
  // The argument check comes before at(0), which must not be called on an empty list.
  if (ResultOf(reply, lastError) != UDisksResult::OK || reply.arguments().isEmpty()) return false;
  const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
  argument >> objects;
  return true;
}

// The block object of the whole disk at node, and the block objects of its partitions.
struct DiskObjects {
  QString disk;
  std::vector<QString> blocks;  // the disk first, then its partitions
};

// Two passes, since the map is sorted by object path and a partition's Table can only be compared
// once the disk's own path is known. An empty disk member means that the service has no block
// object for the node.
DiskObjects FindDisk(const ObjectMap& objects, const std::string& node) {
  DiskObjects found;
  std::string wanted = Canonical(node);
  for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
    auto block = object.value().find(BLOCK);
    if (block == object.value().end()) continue;
    if (FromByteString(block->value(QStringLiteral("Device")).toByteArray()) == wanted) found.disk = object.key().path();
  }
  if (found.disk.isEmpty()) return found;
  found.blocks.push_back(found.disk);
  for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
    auto partition = object.value().find(PARTITION);
    if (partition != object.value().end() && ObjectPathOf(partition->value(QStringLiteral("Table"))) == found.disk) {
      found.blocks.push_back(object.key().path());
    }
  }
  return found;
}

// Empty both for an object without a file system interface, such as a disk that only holds
// partitions, and for a file system that is not mounted.
std::vector<std::string> MountPointsOf(const ObjectMap& objects, const QString& path) {
  auto object = objects.find(QDBusObjectPath(path));
  if (object == objects.end()) return {};
  auto filesystem = object.value().find(FILESYSTEM);
  if (filesystem == object.value().end()) return {};
  return ByteStringList(filesystem->value(QStringLiteral("MountPoints")));
}

// Only builds the message; the caller appends the arguments and sends it with
// INTERACTIVE_TIMEOUT_MS, as the reply may have to wait for a password.
QDBusMessage InteractiveCall(const QString& path, const QString& interface, const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, path, interface, method);
  // polkit may then ask the user (the desktop's agent, or our text agent on a terminal).
  call.setInteractiveAuthorizationAllowed(true);
  return call;
}
}  // namespace

CUDisks2::~CUDisks2() {
  if (!m_Connection.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(m_Connection));
}

// Reuses the connection while it is alive. A dead one is first dropped from Qt's table and its
// name cleared, so a failure further down leaves the object plainly unconnected.
bool CUDisks2::Connect() {
  if (!m_Connection.empty()) {
    if (QDBusConnection(QString::fromStdString(m_Connection)).isConnected()) return true;
    QDBusConnection::disconnectFromBus(QString::fromStdString(m_Connection));
    m_Connection.clear();
  }
  RegisterTypes();
  static int s_Count = 0;
  // A fresh number for each attempt, because connectToBus hands back an existing connection when
  // the name is already in use.
  QString name = QStringLiteral("vintrel-udisks-%1").arg(++s_Count);
  // The address is read at each connection (libdbus would keep the first one for the process).
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  QDBusConnection bus = QDBusConnection::connectToBus(
      QString::fromUtf8(address && *address ? address : "unix:path=/run/dbus/system_bus_socket"), name);
  if (!bus.isConnected()) {
    m_LastError = "no system bus";
    // Qt keeps even a failed connection under its name until it is removed.
    QDBusConnection::disconnectFromBus(name);
    return false;
  }
  m_Connection = name.toStdString();
  return true;
}

// With no bus, no service or no such disk the result keeps its defaults, and known stays false.
CUDisksDisk CUDisks2::Describe(const std::string& node) {
  CUDisksDisk disk;
  ObjectMap objects;
  if (!Connect() || !ManagedObjects(Named(m_Connection), objects, m_LastError)) return disk;
  DiskObjects found = FindDisk(objects, node);
  if (found.disk.isEmpty()) return disk;
  disk.known = true;
  // FindDisk took this path from a key that has the block interface, so neither lookup inserts an
  // empty entry.
  const QVariantMap& block = objects[QDBusObjectPath(found.disk)][BLOCK];
  disk.hintSystem = block.value(QStringLiteral("HintSystem")).toBool();
  disk.size = block.value(QStringLiteral("Size")).toULongLong();
  QString drivePath = ObjectPathOf(block.value(QStringLiteral("Drive")));
  auto drive = objects.find(QDBusObjectPath(drivePath));
  // A block device need not have a drive object; model then stays empty and removable false.
  if (drive != objects.end() && drive.value().contains(DRIVE)) {
    const QVariantMap& properties = drive.value()[DRIVE];
    disk.removable = properties.value(QStringLiteral("Removable")).toBool() ||
                     properties.value(QStringLiteral("MediaRemovable")).toBool();
    // Trimming removes the joining space when one half is missing: an empty vendor and the model
    // "Reader" give "Reader".
    disk.model = (properties.value(QStringLiteral("Vendor")).toString() + QStringLiteral(" ") +
                  properties.value(QStringLiteral("Model")).toString()).trimmed().toStdString();
  }
  for (const QString& path : found.blocks) {
    for (std::string& point : MountPointsOf(objects, path)) disk.mountPoints.push_back(std::move(point));
  }
  return disk;
}

// handle is -1 on every return but OK, so a caller has a descriptor to close only then.
UDisksResult CUDisks2::OpenDevice(const std::string& node, const char* mode, int& handle) {
  handle = -1;
  ObjectMap objects;
  if (!Connect() || !ManagedObjects(Named(m_Connection), objects, m_LastError)) return UDisksResult::ABSENT;
  DiskObjects found = FindDisk(objects, node);
  if (found.disk.isEmpty()) return UDisksResult::ABSENT;
  QDBusMessage call = InteractiveCall(found.disk, BLOCK, QStringLiteral("OpenDevice"));
  QVariantMap options;
  // Must travel as a D-Bus int32: the service ignores any other integer type, and the open would no
  // longer be exclusive.
  options.insert(QStringLiteral("flags"), QVariant::fromValue<qint32>(O_EXCL));
  call << QString::fromLatin1(mode) << options;
  QDBusMessage reply = Named(m_Connection).call(call, QDBus::Block, INTERACTIVE_TIMEOUT_MS);
  UDisksResult result = ResultOf(reply, m_LastError);
  if (result != UDisksResult::OK) return result;
  if (reply.arguments().isEmpty()) return UDisksResult::FAILED;
  QDBusUnixFileDescriptor descriptor = reply.arguments().at(0).value<QDBusUnixFileDescriptor>();
  if (!descriptor.isValid()) return UDisksResult::FAILED;
  // The message owns its descriptor; keep a copy of our own.
  handle = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
  return handle < 0 ? UDisksResult::FAILED : UDisksResult::OK;
}

// Each round fetches the objects anew and unmounts the first mount point found. With one partition
// mounted at /a and /b and another at /c, three rounds unmount and the fourth finds nothing and
// returns OK. failedAt is set only when an unmount fails or the rounds run out.
UDisksResult CUDisks2::UnmountAll(const std::string& node, std::string& failedAt) {
  // One file system may be mounted at several places, and each call unmounts one: look again after
  // each, a bounded number of times.
  constexpr int MAX_UNMOUNTS = 16;
  for (int round = 0; round < MAX_UNMOUNTS; ++round) {
    ObjectMap objects;
    if (!Connect() || !ManagedObjects(Named(m_Connection), objects, m_LastError)) return UDisksResult::ABSENT;
    DiskObjects found = FindDisk(objects, node);
    if (found.disk.isEmpty()) return UDisksResult::ABSENT;
    QString mounted;
    std::string point;
    for (const QString& path : found.blocks) {
      std::vector<std::string> points = MountPointsOf(objects, path);
      if (!points.empty()) {
        mounted = path;
        point = points.front();
        break;
      }
    }
    if (mounted.isEmpty()) return UDisksResult::OK;
    QDBusMessage call = InteractiveCall(mounted, FILESYSTEM, QStringLiteral("Unmount"));
    call << QVariantMap();
    UDisksResult result = ResultOf(Named(m_Connection).call(call, QDBus::Block, INTERACTIVE_TIMEOUT_MS), m_LastError);
    // Unmounted meanwhile by someone else: what was wanted.
    if (result != UDisksResult::OK && result != UDisksResult::NOT_MOUNTED) {
      failedAt = point;
      return result;
    }
  }
  // No single unmount was refused here, so the disk's node is named instead of a mount point.
  failedAt = node;
  return UDisksResult::BUSY;
}
