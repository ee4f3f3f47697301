#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A tray host for the tests: an org.kde.StatusNotifierWatcher that takes items the way
GNOME Shell's AppIndicator extension does, and writes what it read of each item as one
line of JSON to LOG.

Like the extension it lists an item as soon as it registers, then reads all of its
properties at once; an item without an Id or a menu (Menu empty or "/NO_DBUSMENU") gets
three more tries a second apart and is then dropped (taken off the list, with
StatusNotifierItemUnregistered). Of an item it keeps, it reads whether the item
introspects an Activate method (a left click activates instead of opening the menu) and
the menu's entries.

usage: sni_host.py LOG
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Watcher(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.log = log
        self.items = []

    def write(self, record):
        with open(self.log, "a") as f:
            f.write(json.dumps(record) + "\n")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(service)
        self.StatusNotifierItemRegistered(service)
        GLib.idle_add(self.take, service, name, path, 0)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    def take(self, service, name, path, tries):
        obj = self.bus.get_object(name, path, introspect=False)
        try:
            if tries == 0:
                props = obj.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
            else:
                props = {p: obj.Get(ITEM, p, dbus_interface=dbus.PROPERTIES_IFACE)
                         for p in ("Id", "Menu")}
        except dbus.DBusException as e:
            props = {"error": str(e)}
        menu = str(props.get("Menu", ""))
        if not props.get("Id") or menu in ("", "/NO_DBUSMENU"):
            if tries < 3:
                GLib.timeout_add_seconds(1, self.take, service, name, path, tries + 1)
            else:
                self.items.remove(service)
                self.StatusNotifierItemUnregistered(service)
                self.write({"service": service, "dropped": True, "Menu": menu})
            return False
        xml = obj.Introspect(dbus_interface=dbus.INTROSPECTABLE_IFACE)
        activates = f'<interface name="{ITEM}">' in xml and '<method name="Activate">' in xml
        menu_obj = self.bus.get_object(name, menu, introspect=False)
        _, layout = menu_obj.GetLayout(0, -1, dbus.Array([], signature="s"),
                                       dbus_interface=MENU)
        entries = [[str(child[1].get("label", "")), int(child[0])] for child in layout[2]]
        self.write({"service": service, "dropped": False, "Id": str(props["Id"]),
                    "Title": str(props.get("Title", "")), "Menu": menu,
                    "activates": activates, "entries": entries})
        return False


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # Both serve while the loop runs; the name goes when its object does.
    watcher = Watcher(bus, sys.argv[1])
    name = dbus.service.BusName(WATCHER, bus)
    GLib.MainLoop().run()
    del watcher, name


if __name__ == "__main__":
    main()
