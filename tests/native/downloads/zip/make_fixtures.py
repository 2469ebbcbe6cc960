"""Writes the archives of every method python's zipfile knows into the folder given."""
import os
import sys
import zipfile

folder = sys.argv[1]
with open(os.path.join(folder, "data.bin"), "rb") as f:
    content = f.read()

for name, method in [("stored", zipfile.ZIP_STORED), ("deflate", zipfile.ZIP_DEFLATED),
                     ("bzip2", zipfile.ZIP_BZIP2), ("lzma", zipfile.ZIP_LZMA)]:
    with zipfile.ZipFile(os.path.join(folder, name + ".zip"), "w", method) as archive:
        archive.writestr("data.bin", content)
        archive.writestr("empty.txt", b"")
        archive.writestr(zipfile.ZipInfo("folder/"), b"")
