'''A cellular-modem service for the tests of Callnest's ModemManager client, as a
python-dbusmock template: the manager (an ObjectManager), modems with the Modem, Voice and
Modem3gpp interfaces, and the Call objects that Voice.CreateCall makes. Calls move through
their states on their own, as the network would; the test steers them through the
org.callnest.MockControl interface of the manager object and reads back every call the program
made, with the time it came.

Run with: python3 -m dbusmock --system --template tests/mm_mock.py
'''

import time

import dbus
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'
VOICE_IFACE = 'org.freedesktop.ModemManager1.Modem.Voice'
GPP_IFACE = 'org.freedesktop.ModemManager1.Modem.Modem3gpp'
CALL_IFACE = 'org.freedesktop.ModemManager1.Call'
CONTROL_IFACE = 'org.callnest.MockControl'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'

STATE_DIALING, STATE_RINGING_OUT, STATE_ACTIVE, STATE_TERMINATED = 1, 2, 4, 7
REASON_OUTGOING_STARTED, REASON_ACCEPTED, REASON_TERMINATED, REASON_REFUSED_OR_BUSY = 1, 3, 4, 5

# How the network treats the next call Start()s: 'answer' (dialing, ringing, active),
# 'ring' (rings until Answer()), 'busy' (refused after dialing), 'fail' (Start() returns an
# error after terminating the call, as ModemManager does when the modem says NO CARRIER).
behaviour = {'mode': 'answer', 'step_ms': 30}
# The far end hangs up this long after taking this tone (an answering service that is done).
hang_up_after = {'tone': '', 'ms': 0}
events = []  # (seconds, method, text) of every call the program made
next_call = [1]


def note(method, text=''):
    events.append((time.monotonic(), method, text))


def core_error(message, name='org.freedesktop.ModemManager1.Error.Core.Failed'):
    return dbus.exceptions.DBusException(message, name=name)


def set_state(call, new, reason):
    props = call.props[CALL_IFACE]
    old = int(props['State'])
    props['State'] = dbus.Int32(new)
    props['StateReason'] = dbus.UInt32(reason)
    call.EmitSignal(CALL_IFACE, 'StateChanged', 'iiu',
                    [dbus.Int32(old), dbus.Int32(new), dbus.UInt32(reason)])


def later(ms, fn):
    def once():
        fn()
        return False
    GLib.timeout_add(ms, once)


def call_state(call):
    return int(call.props[CALL_IFACE]['State'])


def call_start(call):
    note('Start', call.path)
    if call_state(call) != 0:
        raise core_error('Call already started')
    mode = behaviour['mode']
    step = behaviour['step_ms']
    if mode == 'fail':
        set_state(call, STATE_TERMINATED, REASON_REFUSED_OR_BUSY)
        raise core_error("Couldn't start the call: Modem response 'NO CARRIER'",
                         'org.freedesktop.ModemManager1.Error.Connection.NoCarrier')
    set_state(call, STATE_DIALING, REASON_OUTGOING_STARTED)

    def ringing():
        if call_state(call) != STATE_DIALING:
            return
        if mode == 'busy':
            set_state(call, STATE_TERMINATED, REASON_REFUSED_OR_BUSY)
            return
        set_state(call, STATE_RINGING_OUT, REASON_OUTGOING_STARTED)
        if mode == 'answer':
            later(step, lambda: call_state(call) == STATE_RINGING_OUT and
                  set_state(call, STATE_ACTIVE, REASON_ACCEPTED))
    later(step, ringing)


def call_hangup(call):
    note('Hangup', call.path)
    if call_state(call) == STATE_TERMINATED:
        raise core_error('This call was not active')
    set_state(call, STATE_TERMINATED, REASON_TERMINATED)


def call_send_dtmf(call, tone):
    note('SendDtmf', str(tone))
    if call_state(call) != STATE_ACTIVE:
        raise core_error('Cannot send DTMF: call is not active')
    if len(tone) != 1 or tone not in '0123456789ABCD*#':
        raise core_error('Invalid DTMF: ' + tone)
    if tone == hang_up_after['tone']:
        later(hang_up_after['ms'], lambda: call_state(call) == STATE_ACTIVE and
              set_state(call, STATE_TERMINATED, REASON_TERMINATED))


def voice_create_call(modem, properties):
    number = str(properties.get('number', ''))
    note('CreateCall', number)
    if not number:
        raise core_error('Number is required', 'org.freedesktop.ModemManager1.Error.Core.InvalidArgs')
    path = f'/org/freedesktop/ModemManager1/Call/{next_call[0]}'
    next_call[0] += 1
    mockobject.objects[MAIN_OBJ].AddObject(path, CALL_IFACE, {
        'State': dbus.Int32(0), 'StateReason': dbus.UInt32(0), 'Direction': dbus.Int32(2),
        'Number': dbus.String(number), 'Multiparty': dbus.Boolean(False),
        'AudioPort': dbus.String(''), 'AudioFormat': dbus.Dictionary({}, signature='sv'),
    }, [])
    call = mockobject.objects[path]
    call.AddMethod(CALL_IFACE, 'Start', '', '', call_start)
    call.AddMethod(CALL_IFACE, 'Hangup', '', '', call_hangup)
    call.AddMethod(CALL_IFACE, 'SendDtmf', 's', '', call_send_dtmf)
    call.AddMethod(CALL_IFACE, 'Accept', '', '', '')
    calls = modem.props[VOICE_IFACE]['Calls']
    calls.append(dbus.ObjectPath(path))
    modem.EmitSignal(VOICE_IFACE, 'CallAdded', 'o', [dbus.ObjectPath(path)])
    return dbus.ObjectPath(path)


def voice_delete_call(modem, path):
    note('DeleteCall', str(path))
    calls = modem.props[VOICE_IFACE]['Calls']
    if path not in calls or path not in mockobject.objects:
        raise core_error('No call found with path ' + path,
                         'org.freedesktop.ModemManager1.Error.Core.NotFound')
    calls.remove(path)
    mockobject.objects[MAIN_OBJ].RemoveObject(str(path))
    modem.EmitSignal(VOICE_IFACE, 'CallDeleted', 'o', [dbus.ObjectPath(path)])


def voice_list_calls(modem):
    return dbus.Array(modem.props[VOICE_IFACE]['Calls'], signature='o')


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('1.20.4')})
    mock.AddMethod(MAIN_IFACE, 'ScanDevices', '', '', '')
    mock.AddMethod(CONTROL_IFACE, 'AddModem', 'ua{sv}b', 'o', add_modem)
    mock.AddMethod(CONTROL_IFACE, 'RemoveModem', 'u', '', remove_modem)
    mock.AddMethod(CONTROL_IFACE, 'SetBehaviour', 'si', '', set_behaviour)
    mock.AddMethod(CONTROL_IFACE, 'Answer', 'o', '', answer)
    mock.AddMethod(CONTROL_IFACE, 'RemoteHangup', 'ou', '', remote_hangup)
    mock.AddMethod(CONTROL_IFACE, 'HangUpAfterTone', 'su', '', hang_up_after_tone)
    mock.AddMethod(CONTROL_IFACE, 'GetEvents', '', 'a(dss)', get_events)
    mock.AddMethod(CONTROL_IFACE, 'ListCalls', '', 'ao', all_calls)


def modem_path(index):
    return f'/org/freedesktop/ModemManager1/Modem/{int(index)}'


def add_modem(manager, index, overrides, voice):
    '''A registered, unlocked modem; overrides replace Modem properties, and the key
    "RegistrationState" the Modem3gpp one.'''
    path = modem_path(index)
    props = {
        'Manufacturer': dbus.String('Acme'), 'Model': dbus.String(f'Cell {index}'),
        'Revision': dbus.String('1.0'), 'EquipmentIdentifier': dbus.String(f'35000000000000{index}'),
        'OwnNumbers': dbus.Array([f'+1555000{index}'], signature='s'),
        'State': dbus.Int32(8), 'UnlockRequired': dbus.UInt32(1),
        'StateFailedReason': dbus.UInt32(0), 'Plugin': dbus.String('generic'),
    }
    registration = dbus.UInt32(1)
    for key, value in overrides.items():
        if key == 'RegistrationState':
            registration = dbus.UInt32(value)
        else:
            props[key] = value
    manager.AddObject(path, MODEM_IFACE, props, [])
    modem = mockobject.objects[path]
    modem.AddProperties(GPP_IFACE, {'RegistrationState': registration,
                                    'OperatorName': dbus.String('Test Net')})
    if voice:
        modem.AddProperties(VOICE_IFACE, {'Calls': dbus.Array([], signature='o'),
                                          'EmergencyOnly': dbus.Boolean(False)})
        modem.AddMethod(VOICE_IFACE, 'CreateCall', 'a{sv}', 'o', voice_create_call)
        modem.AddMethod(VOICE_IFACE, 'DeleteCall', 'o', '', voice_delete_call)
        modem.AddMethod(VOICE_IFACE, 'ListCalls', '', 'ao', voice_list_calls)
    manager.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                       [dbus.ObjectPath(path), modem.props])
    return dbus.ObjectPath(path)


def remove_modem(manager, index):
    path = modem_path(index)
    modem = mockobject.objects[path]
    interfaces = dbus.Array(list(modem.props.keys()), signature='s')
    for call in list(modem.props.get(VOICE_IFACE, {}).get('Calls', [])):
        manager.RemoveObject(str(call))
    manager.RemoveObject(path)
    manager.EmitSignal(OM_IFACE, 'InterfacesRemoved', 'oas', [dbus.ObjectPath(path), interfaces])


def set_behaviour(manager, mode, step_ms):
    behaviour['mode'] = str(mode)
    behaviour['step_ms'] = int(step_ms)


def answer(manager, path):
    set_state(mockobject.objects[str(path)], STATE_ACTIVE, REASON_ACCEPTED)


def hang_up_after_tone(manager, tone, ms):
    hang_up_after['tone'] = str(tone)
    hang_up_after['ms'] = int(ms)


def remote_hangup(manager, path, reason):
    set_state(mockobject.objects[str(path)], STATE_TERMINATED, int(reason))


def get_events(manager):
    return dbus.Array([dbus.Struct((t, m, a), signature='dss') for t, m, a in events],
                      signature='(dss)')


def all_calls(manager):
    return dbus.Array([dbus.ObjectPath(p) for p in mockobject.objects
                       if p.startswith('/org/freedesktop/ModemManager1/Call/')], signature='o')
