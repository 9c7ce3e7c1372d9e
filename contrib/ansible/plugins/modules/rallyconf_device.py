#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quilmark Systems

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: rallyconf_device
short_description: Hold the settings of a Tavlink device server on a serial port
version_added: "1.0.0"
description:
  - Reads the Tavlink device server on I(port) of the managed host, compares its settings with
    those asked, and writes and verifies the device only when a setting differs.
  - Runs C(rallyconf-cli) on the managed host; its checks, messages and exit codes are the
    module's. Nothing is sent to the device when a value is refused.
  - Supports check mode (the device is read and compared, never written) and diff mode (the
    before and after of each changed field; secrets masked).
author:
  - Quilmark Systems
requirements:
  - rallyconf-cli on the managed host, and access to the serial port (group C(dialout)).
options:
  port:
    description:
      - The port, as C(COMn) (the numbering of C(rallyconf-cli ports)) or a device path such as
        C(/dev/ttyUSB0).
    type: str
    required: true
  settings:
    description:
      - The fields to hold, by the names of C(rallyconf-cli fields), with their values.
      - Booleans become C(on) or C(off); every other value is taken as written (no lists or
        patterns).
    type: dict
    default: {}
  profile:
    description:
      - A profile file on the managed host (C(FIELD = VALUE) lines, C([COMn]) sections), as for
        C(rallyconf-cli set --profile). I(settings) win over it.
    type: path
  password:
    description:
      - The device password to hold (at most 8 bytes); an empty string removes it.
      - Passed to C(rallyconf-cli) on its standard input, never on a command line.
    type: str
  state:
    description:
      - C(present) holds the settings given; C(reset) restores the factory values.
    type: str
    choices: [present, reset]
    default: present
  verify:
    description:
      - After a write, read the device back and compare what was sent.
    type: bool
    default: true
  image_out:
    description:
      - Save the device's 480-byte image, as read after the task, to this file on the managed
        host (mode 0600; the format of C(rallyconf-cli read -o)). Not written in check mode.
    type: path
  codepage:
    description:
      - The device's code page for texts; the managed host's locale decides when not given.
    type: str
    choices: ["1252", "949"]
  executable:
    description:
      - The C(rallyconf-cli) program to run; found on the C(PATH) when not given.
    type: path
notes:
  - RFC 2217 and raw TCP ports named by C(rallyconf-cli ports --add) work like local lines.
"""

EXAMPLES = r"""
- name: The site's addressing on the first device
  quilmark.rallyconf.rallyconf_device:
    port: COM5
    settings:
      local_ip: 10.1.0.20
      subnet_mask: 255.255.255.0
      gateway_ip: 10.1.0.254
      mode: T2S
      local_port: 4001
      comment: Hall 3 line 2

- name: Settings from a profile kept on the host, and the image kept for the record
  quilmark.rallyconf.rallyconf_device:
    port: /dev/ttyUSB0
    profile: /etc/rallyconf/hall3.ini
    image_out: /var/lib/rallyconf/hall3-ttyUSB0.img

- name: A device password, never logged
  quilmark.rallyconf.rallyconf_device:
    port: COM5
    password: "{{ vault_device_password }}"

- name: Back to factory values
  quilmark.rallyconf.rallyconf_device:
    port: COM7
    state: reset
"""

RETURN = r"""
changed:
  description: Whether the device was written (in check mode, whether it would be).
  returned: always
  type: bool
fields:
  description: The fields that differed from what was asked, in the CLI's order.
  returned: success
  type: list
  elements: str
  sample: [local_ip, comment]
before:
  description: The changed fields as the device held them (secrets masked).
  returned: success
  type: dict
  sample: {local_ip: 10.1.0.1, comment: Simulated Tavlink}
after:
  description: The changed fields as asked (secrets masked).
  returned: success
  type: dict
  sample: {local_ip: 10.1.0.20, comment: Hall 3 line 2}
verified:
  description: Whether the device was read back and held what was sent; null when nothing was
    written or verify was off.
  returned: success
  type: bool
image:
  description: The file the image was saved to.
  returned: when image_out is given and not in check mode
  type: str
msg:
  description: What happened, or the CLI's message when the task failed.
  returned: always
  type: str
rc:
  description: The exit code of rallyconf-cli when it failed (3 port, 4 no response, 5 verify
    mismatch, 6 value refused and nothing sent).
  returned: failure
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quilmark.rallyconf.plugins.module_utils.rallyconf import (
    EXIT_OK,
    change_result,
    diff_of,
    failure_message,
    read_arguments,
    reset_arguments,
    set_arguments,
)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            port=dict(type="str", required=True),
            settings=dict(type="dict", default={}),
            profile=dict(type="path"),
            password=dict(type="str", no_log=True),
            state=dict(type="str", choices=["present", "reset"], default="present"),
            verify=dict(type="bool", default=True),
            image_out=dict(type="path"),
            codepage=dict(type="str", choices=["1252", "949"]),
            executable=dict(type="path"),
        ),
        supports_check_mode=True,
    )
    p = module.params
    cli = p["executable"] or module.get_bin_path("rallyconf-cli", required=True)
    if p["state"] == "reset" and (p["settings"] or p["profile"] or p["password"] is not None):
        module.fail_json(msg="state=reset restores the factory values: give no settings, "
                             "profile or password with it")

    stdin = None
    if p["state"] == "reset":
        args = reset_arguments(p["port"], p["verify"], module.check_mode, p["codepage"])
    else:
        args = set_arguments(p["port"], p["settings"], p["profile"], p["verify"],
                             module.check_mode, p["password"] is not None, p["codepage"])
        if p["password"] is not None:
            stdin = p["password"]

    rc, out, err = module.run_command([cli] + args, data=stdin, binary_data=True)
    failed, result = change_result(rc, out, err, p["port"])
    if failed:
        module.fail_json(**result)

    if module._diff:
        result["diff"] = diff_of(p["port"], result["fields"], result["before"], result["after"])

    if p["image_out"] and not module.check_mode:
        rc, out, err = module.run_command(
            [cli] + read_arguments([p["port"]], p["image_out"], p["codepage"]))
        if rc != EXIT_OK:
            result.update(msg="the device was handled, but its image could not be saved: "
                              + failure_message(rc, out, err), rc=rc)
            module.fail_json(**result)
        result["image"] = p["image_out"]

    module.exit_json(**result)


if __name__ == "__main__":
    main()
