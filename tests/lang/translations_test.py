#!/usr/bin/python3
"""The message catalogue against the code: every message the code asks for is in both
translation files, each with its translation; none is there that the code no longer asks
for; the Chinese texts are the source texts themselves (the seed's, unchanged); and a
translation keeps its source's %1 markers.

  translations_test.py LUPDATE SOURCE_DIR TRANSLATIONS_DIR

lupdate reads the code as `translations/update.sh` runs it, into a scratch file.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ALIASES = "translate+=Tr,translate+=Msg,translate+=QTr"


def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            key = (name, message.findtext("source") or "", message.findtext("comment") or "")
            translation = message.find("translation")
            found[key] = (translation.get("type"), translation.text or "")
    return found


def main(lupdate, source_dir, translations_dir):
    with tempfile.TemporaryDirectory() as scratch:
        fresh = os.path.join(scratch, "fresh.ts")
        subprocess.run(
            [lupdate, "-silent", "-no-obsolete", "-locations", "none",
             "-tr-function-alias", ALIASES, source_dir, "-ts", fresh],
            check=True)
        asked = set(messages(fresh))
    failures = []
    if not asked:
        failures.append("lupdate found no messages in the code")
    for language in ("zh", "en"):
        path = os.path.join(translations_dir, "tarvelon_%s.ts" % language)
        held = messages(path)
        for key in sorted(asked - set(held)):
            failures.append("%s: missing %r" % (language, key))
        for key in sorted(set(held) - asked):
            failures.append("%s: not used by the code: %r" % (language, key))
        for key, (kind, text) in sorted(held.items()):
            if kind is not None or not text:
                failures.append("%s: no finished translation of %r" % (language, key))
            elif language == "zh" and text != key[1]:
                failures.append("zh: %r differs from its source text %r" % (text, key[1]))
            elif sorted(re.findall(r"%\d", text)) != sorted(re.findall(r"%\d", key[1])):
                failures.append("%s: %r has other markers than %r" % (language, text, key[1]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
