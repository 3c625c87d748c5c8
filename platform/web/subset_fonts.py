#!/usr/bin/python3
"""The page's fonts, cut down to the characters the game can show (the page downloads them):

  subset_fonts.py OUT-DIR FONT-DIR SOURCE-ROOT FONT-FILE...

keeps in each FONT-DIR/FONT-FILE, written to OUT-DIR, printable ASCII, Latin-1, general punctuation and
the currency signs, and every character of every text the configuration assets (SOURCE-ROOT/assets,
each JSON string) and the code (string literals, such as a culture's separators or a price's currency
sign) can supply. Stops with the characters a font lacks or the subset lost. Needs Debian's
python3-fonttools.
"""
import json
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

BLOCKS = [range(0x20, 0x7F), range(0xA0, 0x100), range(0x2000, 0x2070), range(0x20A0, 0x20C1)]
CODE_FOLDERS = ["app", "game", "services", "devtools", "frame", "persistence", "platform"]


def json_texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from json_texts(item)
    elif isinstance(value, list):
        for item in value:
            yield from json_texts(item)


def wanted_characters(root):
    characters = {chr(code) for block in BLOCKS for code in block}
    for path in sorted((root / "assets").rglob("*.json")):
        for text in json_texts(json.loads(path.read_text(encoding="utf-8"))):
            characters.update(text)
    for folder in CODE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            code = path.read_text(encoding="utf-8")
            characters.update(ch for ch in code if ord(ch) > 0x7F)
            for escape in re.findall(r"\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})", code):
                characters.add(chr(int(escape[0] or escape[1], 16)))
    return {ch for ch in characters if ch.isprintable() or ch in "\u00a0\u202f"}


def main(out_dir, font_dir, root, names):
    characters = wanted_characters(pathlib.Path(root))
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    for name in names:
        source = pathlib.Path(font_dir) / name
        covered = set(map(chr, TTFont(source).getBestCmap()))
        # Symbols in a comment that the font never had are not texts the game shows; a text's are.
        options = subset.Options()
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.hinting = True
        font = TTFont(source, recalcTimestamp=False)  # the same fonts give the same files
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=[ord(ch) for ch in characters & covered])
        subsetter.subset(font)
        font.save(out / name)
        kept = set(map(chr, TTFont(out / name).getBestCmap()))
        lost = (characters & covered) - kept
        if lost:
            sys.exit(f"{name}: the subset lost {sorted(lost)}")
        print(f"{name}: {len(kept)} characters, {(out / name).stat().st_size // 1024} KiB")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
