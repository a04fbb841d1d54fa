# Sourced by the generators' check scripts (tools/*/check.sh): the pinned npm packages of a
# generator's folder.
#   pinned_installed DIR   whether every package DIR/package-lock.json pins is installed in
#                          DIR/node_modules at its pinned version
#   install_pinned DIR     installs them (npm ci; needs npm and the npm registry)

pinned_installed() {
  node -e '
    const fs = require("fs");
    const dir = process.argv[1];
    const lock = JSON.parse(fs.readFileSync(dir + "/package-lock.json", "utf8"));
    for (const [path, entry] of Object.entries(lock.packages)) {
      if (path === "") continue;
      const got = JSON.parse(fs.readFileSync(dir + "/" + path + "/package.json", "utf8")).version;
      if (got !== entry.version) process.exit(1);
    }
  ' "$1" 2>/dev/null
}

install_pinned() {
  command -v npm >/dev/null || { echo "check.sh: npm is not installed" >&2; return 1; }
  (cd "$1" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}
