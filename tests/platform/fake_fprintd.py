"""A fingerprint daemon for the tests: a python-dbusmock template that plays fprintd's manager
and one reader on the (private) system bus, with the refusals fprintd gives for calls out of
turn. The tests set it up and steer it through the mock interface of the manager object:

    AddDevice(fingers)       a reader holding the current user's enrolled `fingers` (may be [])
    RemoveDevice()           the reader goes away
    SetClaimedElsewhere(b)   another program holds the reader (Claim is refused)
    ScriptVerify(statuses, dones)
                             the VerifyStatus signals (statuses[i], dones[i]) that the next
                             VerifyStart reports; each VerifyStart takes the next script, and
                             without one it reports nothing
    ReportBeforeReplying(b)  VerifyStart reports its script before its reply, as a reply can
                             reach the client after the signals that followed it
    EmitVerifyStatus(s, b)   reports one status now, during a verification
    DeviceState()            (claimed, verifying) of the reader
    DeviceCalls()            the reader's method calls so far, as "Name(arguments)"

Run as `python3 -m dbusmock --template fake_fprintd.py`, with DBUS_SYSTEM_BUS_ADDRESS naming
the test's bus.
"""
import dbus
from dbusmock import MOCK_IFACE, mockobject
from gi.repository import GLib

BUS_NAME = "net.reactivated.Fprint"
MAIN_OBJ = "/net/reactivated/Fprint/Manager"
MAIN_IFACE = "net.reactivated.Fprint.Manager"
SYSTEM_BUS = True

DEVICE_IFACE = "net.reactivated.Fprint.Device"
DEVICE_PATH = "/net/reactivated/Fprint/Device/0"
ERROR = "net.reactivated.Fprint.Error."


def _refuse(name, message):
    raise dbus.exceptions.DBusException(message, name=ERROR + name)


def _device():
    device = mockobject.objects.get(DEVICE_PATH)
    if device is None:
        _refuse("NoSuchDevice", "No devices available")
    return device


def _get_default_device(_manager):
    return dbus.ObjectPath(_device().__dbus_object_path__)


def _get_devices(_manager):
    return [DEVICE_PATH] if DEVICE_PATH in mockobject.objects else []


def _list_enrolled_fingers(device, _username):
    if not device.fingers:
        _refuse("NoEnrolledPrints", "Failed to discover prints")
    return device.fingers


def _claim(device, _username):
    if device.claimed or device.claimed_elsewhere:
        _refuse("AlreadyInUse", "Device was already claimed")
    device.claimed = True


def _release(device):
    if not device.claimed:
        _refuse("ClaimDevice", "Device was not claimed before use")
    device.claimed = False
    device.verifying = False


def _emit(device, status, done):
    device.EmitSignal(DEVICE_IFACE, "VerifyStatus", "sb", [status, done])
    return GLib.SOURCE_REMOVE


def _verify_start(device, _finger):
    if not device.claimed:
        _refuse("ClaimDevice", "Device was not claimed before use")
    if device.verifying:
        _refuse("AlreadyInUse", "Verification already in progress")
    if not device.fingers:
        _refuse("NoEnrolledPrints", "No fingerprints enrolled")
    device.verifying = True
    script = device.scripts.pop(0) if device.scripts else []
    for status, done in script:
        if device.report_early:
            _emit(device, status, done)
        else:
            # After the reply, as fprintd sends them.
            GLib.idle_add(_emit, device, status, done)


def _verify_stop(device):
    if not device.claimed:
        _refuse("ClaimDevice", "Device was not claimed before use")
    if not device.verifying:
        _refuse("NoActionInProgress", "No verification in progress")
    device.verifying = False


def load(mock, _parameters):
    mock.AddMethod(MAIN_IFACE, "GetDefaultDevice", "", "o", _get_default_device)
    mock.AddMethod(MAIN_IFACE, "GetDevices", "", "ao", _get_devices)


@dbus.service.method(MOCK_IFACE, in_signature="as", out_signature="")
def AddDevice(self, fingers):
    self.AddObject(DEVICE_PATH, DEVICE_IFACE, {
        "name": dbus.String("Czytnik testowy"),
        "scan-type": dbus.String("press"),
        "num-enroll-stages": dbus.Int32(-1),
        "finger-present": dbus.Boolean(False),
        "finger-needed": dbus.Boolean(False),
    }, [])
    device = mockobject.objects[DEVICE_PATH]
    device.fingers = [str(finger) for finger in fingers]
    device.claimed = False
    device.claimed_elsewhere = False
    device.verifying = False
    device.scripts = []
    device.report_early = False
    for name, in_sig, out_sig, code in [
            ("ListEnrolledFingers", "s", "as", _list_enrolled_fingers),
            ("Claim", "s", "", _claim),
            ("Release", "", "", _release),
            ("VerifyStart", "s", "", _verify_start),
            ("VerifyStop", "", "", _verify_stop)]:
        device.AddMethod(DEVICE_IFACE, name, in_sig, out_sig, code)


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="")
def RemoveDevice(self):
    self.RemoveObject(DEVICE_PATH)


@dbus.service.method(MOCK_IFACE, in_signature="b", out_signature="")
def SetClaimedElsewhere(_self, claimed):
    _device().claimed_elsewhere = bool(claimed)


@dbus.service.method(MOCK_IFACE, in_signature="asab", out_signature="")
def ScriptVerify(_self, statuses, dones):
    _device().scripts.append([(str(status), bool(done)) for status, done in zip(statuses, dones)])


@dbus.service.method(MOCK_IFACE, in_signature="b", out_signature="")
def ReportBeforeReplying(_self, early):
    _device().report_early = bool(early)


@dbus.service.method(MOCK_IFACE, in_signature="sb", out_signature="")
def EmitVerifyStatus(_self, status, done):
    device = _device()
    if not device.verifying:
        _refuse("NoActionInProgress", "No verification in progress")
    _emit(device, str(status), bool(done))


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="bb")
def DeviceState(_self):
    device = _device()
    return device.claimed, device.verifying


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="as")
def DeviceCalls(_self):
    device = _device()
    return ["%s(%s)" % (name, ",".join(str(argument) for argument in arguments))
            for _time, name, arguments in device.call_log]
