// How the page behaves around dialogs, pages and the keyboard: every page
// received is shown, dialogs hold the keyboard and give the focus back, a
// module opens at the top of its page, and the focus ring shows everywhere.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer, ouvrirModule } from './outils.js';

const focus = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      dansDialogue: Boolean(el?.closest('[role="dialog"]')),
      action: el?.dataset.action || '',
      cible: el?.dataset.cible || '',
      nom: el?.name || '',
    };
  });

describe('dialogues et pages', () => {
  let k;
  before(async () => {
    k = await demarrer();
    await ouvrirModule(k.page, 'catalogue');
    // One article to edit.
    const { page } = k;
    await page.getByRole('button', { name: 'Nouvel article' }).click();
    const d = page.getByRole('dialog');
    await d.getByLabel("Nom de l'article").fill('Riz parfumé');
    await d.getByLabel('Prix de vente (FCFA)').fill('1200');
    await d.getByRole('button', { name: 'Enregistrer' }).click();
    await d.waitFor({ state: 'detached' });
  });
  after(async () => k?.fermer());

  test('choisir « Service » cache les champs de stock, « Article » les remontre', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    await page.getByRole('button', { name: 'Nouvel article' }).click();
    const d = page.getByRole('dialog');
    const stockDepart = d.getByLabel('Stock de départ');
    await stockDepart.waitFor();
    // A real select sends input then change; only the first reply has a page.
    await d.getByLabel('Type').selectOption('service');
    await stockDepart.waitFor({ state: 'detached' });
    assert.equal(await d.getByLabel('Stock minimum (alerte)').count(), 0);
    await d.getByLabel('Type').selectOption('article');
    await stockDepart.waitFor();
    // Forms say nothing in the browser's own bubbles.
    assert.equal(await page.locator('form:not([novalidate])').count(), 0);
    await page.keyboard.press('Escape');
    await d.waitFor({ state: 'detached' });
  });

  test('Tab et Maj+Tab restent dans le dialogue ; à la fermeture le focus revient au bouton qui l\'a ouvert', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    await page.getByRole('button', { name: 'Nouvel article' }).click();
    const d = page.getByRole('dialog');
    await d.waitFor();
    assert.equal((await focus(page)).nom, 'nom');  // the focus moved in
    const nombre = await d.evaluate((el) =>
      el.querySelectorAll('input:not([type=hidden]), select, textarea, button').length);
    for (let i = 0; i < nombre + 2; i++) {
      await page.keyboard.press('Tab');
      assert.ok((await focus(page)).dansDialogue, `Tab n° ${i + 1} dans le dialogue`);
    }
    // From the first field, Shift+Tab goes back to the close button of the
    // header, then round to the last button.
    await d.getByLabel("Nom de l'article").focus();
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Fermer');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Enregistrer');
    await page.keyboard.press('Escape');
    await d.waitFor({ state: 'detached' });
    assert.equal((await focus(page)).action, 'catalogue.nouveau');

    // Opened from a row's "Modifier": the focus goes back to that very button.
    const modifier = page.getByTestId('article-ART-0001').getByRole('button', { name: 'Modifier' });
    await modifier.click();
    await d.waitFor();
    assert.ok((await focus(page)).dansDialogue);
    await d.getByRole('button', { name: 'Annuler' }).click();
    await d.waitFor({ state: 'detached' });
    assert.deepEqual(await focus(page), { dansDialogue: false, action: 'catalogue.modifier', cible: await modifier.getAttribute('data-cible'), nom: '' });
  });

  test('un module s\'ouvre en haut de sa page', async () => {
    const { page } = k;
    await ouvrirModule(page, 'parametres');
    const zone = page.locator('main.zone-principale');
    const bas = await zone.evaluate((el) => {
      el.scrollTop = el.scrollHeight;
      return el.scrollTop;
    });
    assert.ok(bas > 200, `la page des paramètres défile (${bas})`);
    await ouvrirModule(page, 'utilisateurs');
    assert.equal(await zone.evaluate((el) => el.scrollTop), 0);
    // The same module keeps its place while it is used.
    await zone.evaluate((el) => { el.scrollTop = 120; });
    const avant = await zone.evaluate((el) => el.scrollTop);
    await page.getByRole('searchbox').or(page.getByPlaceholder(/Chercher/)).first().fill('a');
    await page.waitForTimeout(150);
    assert.equal(await zone.evaluate((el) => el.scrollTop), avant);
  });
});

// The contrast of the focus ring against what lies behind it, in every colour
// of the spaces: the side bar, the content, the fields, the message box.
test('l\'anneau de focus contraste d\'au moins 3:1 partout', async () => {
  const k = await demarrer();
  try {
    const { page } = k;
    const mesurer = (selecteur) =>
      page.evaluate((sel) => {
        const el = document.querySelector(sel);
        if (!el) return null;
        el.focus();
        const ctx = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
        const rgba = (c) => {
          ctx.clearRect(0, 0, 1, 1);
          ctx.fillStyle = '#000';
          ctx.fillStyle = c;
          ctx.fillRect(0, 0, 1, 1);
          const d = ctx.getImageData(0, 0, 1, 1).data;
          return [d[0], d[1], d[2], d[3] / 255];
        };
        const sur = (c, f) => c.slice(0, 3).map((v, i) => v * c[3] + f[i] * (1 - c[3]));
        // Every colour that may lie behind the ring (gradient stops included),
        // from the page down to the element's parent.
        const chaine = [];
        for (let a = el.parentElement; a; a = a.parentElement) chaine.unshift(a);
        let fonds = [[255, 255, 255]];
        for (const a of chaine) {
          const s = getComputedStyle(a);
          const arrets = (s.backgroundImage.match(/(rgba?\([^)]*\)|color\([^)]*\)|#[0-9a-f]{3,8})/gi) || []).map(rgba);
          if (arrets.length) fonds = arrets.flatMap((c) => fonds.map((f) => sur(c, f)));
          const c = rgba(s.backgroundColor);
          if (c[3] > 0) fonds = fonds.map((f) => sur(c, f));
        }
        const lum = (c) => {
          const l = c.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
          return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
        };
        const s = getComputedStyle(el);
        const anneau = rgba(s.outlineColor);
        const contrastes = fonds.map((f) => {
          const [x, y] = [lum(anneau), lum(f)].sort((p, q) => q - p);
          return (x + 0.05) / (y + 0.05);
        });
        return { largeur: parseFloat(s.outlineWidth), style: s.outlineStyle, contraste: Math.min(...contrastes) };
      }, selecteur);

    for (const module of ['dashboard', 'projet', 'caisse', 'catalogue']) {
      await ouvrirModule(page, module);
      await page.keyboard.press('Shift');  // the keyboard is in use: :focus-visible
      const cibles = [
        `[data-module="${module}"]`,                      // side bar, active entry
        '[data-module="parametres"]',                      // side bar, another entry
        '.contenu-module button, .contenu-module input',  // the content
      ];
      for (const sel of cibles) {
        const m = await mesurer(sel);
        if (!m) continue;
        assert.notEqual(m.style, 'none', `${module} ${sel}`);
        assert.ok(m.largeur >= 2, `${module} ${sel} : ${m.largeur}px`);
        assert.ok(m.contraste >= 3, `${module} ${sel} : ${m.contraste.toFixed(2)}:1`);
      }
    }
    // A field in a dialog, and the message box's button.
    await page.getByRole('button', { name: 'Nouvel article' }).click();
    await page.getByRole('dialog').waitFor();
    for (const sel of ['[role="dialog"] input[name="prixVente"]', '[role="dialog"] select']) {
      const m = await mesurer(sel);
      assert.ok(m.contraste >= 3 && m.largeur >= 2, `${sel} : ${m.contraste.toFixed(2)}:1, ${m.largeur}px`);
    }
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Imprimer les étiquettes' }).click();
    await page.getByRole('alertdialog').waitFor();
    const m = await mesurer('[role="alertdialog"] button');
    assert.ok(m.contraste >= 3 && m.largeur >= 2, `boîte : ${m.contraste.toFixed(2)}:1, ${m.largeur}px`);
  } finally {
    await k.fermer();
  }
});
