#!/bin/sh
# Brings both translation files up to the code: new messages come in unfinished (the
# English one to be written, the Chinese one its source text), messages the code no longer
# asks for go. tests/lang/translations_test.py checks the result the same way.
set -eu
cd "$(dirname "$0")/.."
for lang in zh en; do
    /usr/lib/qt6/bin/lupdate -silent -no-obsolete -locations none \
        -tr-function-alias translate+=Tr,translate+=Msg,translate+=QTr \
        src -ts translations/tarvelon_$lang.ts
done
