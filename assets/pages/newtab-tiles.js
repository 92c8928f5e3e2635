/* The new tab page's shortcut tiles: the site's icon from the site-icon cache, or its first
 * letter on a colour of its own; removing one, and adding one through the dialog. The list is
 * saved in `quickLinks`; after every drawing the host may look the sites up in advance. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const page = root.VXNewTabPage;
  const $ = (id) => doc.getElementById(id);
  if (!R || !page) return;
  const { t, call, save, trapTab } = page;
  const state = page.state;

  const tileState = { links: [], key: null };

  function tileIcon(link) {
    const host = R.stripWww(R.hostOf(link.url)).toLowerCase();
    const box = doc.createElement('span');
    box.className = 'tile-icon';
    box.style.setProperty('--tile-bg', 'hsl(' + R.hostHue(host) + ' 52% 42%)');
    const letter = doc.createElement('span');
    letter.className = 'tile-letter';
    letter.textContent = R.tileLetter(link);
    box.append(letter);
    if (host) {
      const img = doc.createElement('img');
      img.alt = '';
      img.className = 'tile-img';
      // Narrower than 2 pixels is a placeholder, not an icon.
      img.addEventListener('load', () => { if (img.naturalWidth >= 2) box.classList.add('has-img'); else img.remove(); });
      img.addEventListener('error', () => img.remove());
      img.src = '/favicon/' + encodeURIComponent(host);
      box.append(img);
    }
    return box;
  }

  function tileItem(link, index) {
    const name = R.tileName(link);
    const li = doc.createElement('li');
    li.className = 'tile';
    const a = doc.createElement('a');
    a.className = 'tile-link';
    a.href = link.url;
    a.title = name + '\n' + link.url;
    const label = doc.createElement('span');
    label.className = 'tile-name';
    label.textContent = name;
    a.append(tileIcon(link), label);
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'tile-remove';
    remove.textContent = '×';
    remove.dataset.name = name;
    remove.setAttribute('aria-label', t('Remove') + ' ' + name);
    remove.title = t('Remove') + ' ' + name;
    remove.addEventListener('click', () => removeLink(index));
    li.append(a, remove);
    return li;
  }

  function drawTiles(force, fresh) {
    const links = R.shortcuts(state.settings.quickLinks);
    const key = JSON.stringify(links);
    if (!force && key === tileState.key) return;
    tileState.links = links;
    tileState.key = key;
    const list = $('tiles');
    list.replaceChildren(...links.map(tileItem));
    if (fresh !== undefined && list.children[fresh]) list.children[fresh].classList.add('new');
    if (links.length < R.MAX_LINKS) {
      const li = doc.createElement('li');
      li.className = 'tile tile-add';
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'tile-link';
      b.id = 'addTile';
      const icon = doc.createElement('span');
      icon.className = 'tile-icon plus';
      icon.setAttribute('aria-hidden', 'true');
      icon.textContent = '+';
      const label = doc.createElement('span');
      label.className = 'tile-name';
      label.textContent = 'Add shortcut';
      b.append(icon, label);
      b.addEventListener('click', openLinkDialog);
      li.append(b);
      list.append(li);
    }
    // Lets the family DNS check look the shortcut sites up before they are opened.
    call('prewarm', { urls: links.map((l) => l.url) }).catch(() => {});
  }

  function removeLink(index) {
    const links = tileState.links.filter((_, i) => i !== index);
    save({ quickLinks: links });
    drawTiles(true);
    const items = $('tiles').querySelectorAll('.tile-link');
    const next = items[Math.min(index, items.length - 1)];
    if (next) next.focus();
  }

  /* Add-shortcut dialog. */
  const dialog = $('linkDialog');
  let dialogReturn = null;

  function openLinkDialog() {
    dialogReturn = doc.activeElement;
    $('linkName').value = '';
    $('linkUrl').value = '';
    $('linkError').textContent = '';
    dialog.hidden = false;
    $('linkName').focus();
  }

  function closeLinkDialog() {
    dialog.hidden = true;
    if (dialogReturn && dialogReturn.isConnected) dialogReturn.focus(); else $('searchInput').focus();
  }

  $('linkForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const made = R.newShortcut($('linkName').value, $('linkUrl').value);
    if (made.error) {
      $('linkError').textContent = made.error === 'example'
        ? t('Enter a valid address, like') + ' ' + R.EXAMPLE_SITE : t('That address is not valid.');
      $('linkUrl').focus();
      return;
    }
    const links = tileState.links.concat([made.link]).slice(0, R.MAX_LINKS);
    save({ quickLinks: links });
    drawTiles(true, links.length - 1);
    dialog.hidden = true;
    const added = $('tiles').querySelectorAll('.tile-link')[links.length - 1];
    if (added) added.focus();
  });
  $('linkCancel').addEventListener('click', closeLinkDialog);
  dialog.addEventListener('click', (e) => { if (e.target === dialog) closeLinkDialog(); });
  dialog.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { e.preventDefault(); closeLinkDialog(); return; }
    trapTab(e, dialog);
  });

  page.part({ draw: () => drawTiles(false), lang: () => drawTiles(true) });
})(window);
