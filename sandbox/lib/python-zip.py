# Writes the BZIP2 and LZMA archives of the sandbox; jobs come as JSON on stdin:
# [{"out": path, "method": "bzip2"|"lzma", "entries": [{"name", "path"}]}].
import json
import sys
import zipfile

METHODS = {"bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}

for job in json.load(sys.stdin):
    with zipfile.ZipFile(job["out"], "w") as archive:
        for entry in job["entries"]:
            info = zipfile.ZipInfo(entry["name"], date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = METHODS[job["method"]]
            with open(entry["path"], "rb") as source:
                archive.writestr(info, source.read())
