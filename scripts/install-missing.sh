# Sourced by the scripts that need Debian packages: install_missing PACKAGE... installs those of
# the packages that are not installed yet (with sudo when not root), and does nothing otherwise.
install_missing() {
  local missing=() package sudo_cmd=""
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
}
