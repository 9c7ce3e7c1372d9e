#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quilmark Systems

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: rallyconf_device_info
short_description: Read the settings of Tavlink device servers on serial ports
version_added: "1.0.0"
description:
  - Reads each Tavlink device server on the ports given, at once, and returns its settings by
    the field names of C(rallyconf-cli fields), for C(register) and templates.
  - Runs C(rallyconf-cli read --json) on the managed host. Nothing is written to a device.
  - Secrets (WEP keys, the account password) are returned as C((set)) or empty, never in the
    clear.
author:
  - Quilmark Systems
requirements:
  - rallyconf-cli on the managed host, and access to the serial ports (group C(dialout)).
options:
  ports:
    description:
      - The ports, as C(COMn) or device paths.
    type: list
    elements: str
    required: true
  codepage:
    description:
      - The devices' code page for texts; the managed host's locale decides when not given.
    type: str
    choices: ["1252", "949"]
  executable:
    description:
      - The C(rallyconf-cli) program to run; found on the C(PATH) when not given.
    type: path
"""

EXAMPLES = r"""
- name: What the site's devices hold
  quilmark.rallyconf.rallyconf_device_info:
    ports: [COM5, COM6, COM7]
  register: site

- name: Their addresses
  ansible.builtin.debug:
    msg: "{{ item.port }} is {{ item.local_ip }} ({{ item.mac }})"
  loop: "{{ site.devices }}"
"""

RETURN = r"""
devices:
  description: One entry per device read, in the order of I(ports).
  returned: always
  type: list
  elements: dict
  sample:
    - port: COM5
      dialect: monitor
      mac: "00:1A:2B:3C:4D:5E"
      local_ip: 10.1.0.1
      mode: T2S
      comment: Hall 3 line 2
ports:
  description: The same entries by port.
  returned: success
  type: dict
msg:
  description: The CLI's message when a port failed.
  returned: failure
  type: str
rc:
  description: The exit code of rallyconf-cli when it failed.
  returned: failure
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quilmark.rallyconf.plugins.module_utils.rallyconf import (
    info_result,
    read_arguments,
)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            ports=dict(type="list", elements="str", required=True),
            codepage=dict(type="str", choices=["1252", "949"]),
            executable=dict(type="path"),
        ),
        supports_check_mode=True,
    )
    p = module.params
    if not p["ports"]:
        module.fail_json(msg="ports: give at least one port")
    cli = p["executable"] or module.get_bin_path("rallyconf-cli", required=True)
    rc, out, err = module.run_command([cli] + read_arguments(p["ports"], None, p["codepage"]))
    failed, result = info_result(rc, out, err, p["ports"])
    if failed:
        module.fail_json(**result)
    module.exit_json(changed=False, **result)


if __name__ == "__main__":
    main()
