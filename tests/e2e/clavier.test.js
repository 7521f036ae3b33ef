// Every dialog by the keyboard alone: opened with Enter from its button, it
// takes the focus; Tab and Shift+Tab go round inside it; Escape and its "×"
// close it and give the focus back to that button. A refused save shows its
// French message under the field (aria-invalid, tied by aria-describedby),
// never in a box nor in a browser bubble, and every field keeps what was typed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { FIXTURE } from './caisse-donnees.js';
import { demarrer, ouvrirModule, HORLOGE_ESSAI } from './outils.js';

const maintenant = HORLOGE_ESSAI;  // the program's clock: these records are today's
const CLES = {
  ...FIXTURE,
  'kobel-durim-magasins-v1': [{ id: 'principal', nom: 'Boutique', actif: true }, { id: 'depot', nom: 'Dépôt', actif: true }],
  'kobel-durim-fournisseurs-v1': [{ id: 'f1', code: 'FOU-0001', nom: 'Sahel Distribution', telephone: '', adresse: '', note: '' }],
  'kobel-durim-achats-v1': [{
    id: 'a1', numero: 'ACH-2026-000001', date: maintenant, fournisseurId: 'f1', magasinId: 'principal',
    lignes: [{ articleId: 'art-1', libelle: 'Riz parfumé 5 kg', quantite: 1, prixUnitaire: 1000 }],
    frais: 0, total: 1000, paye: 0, mode: 'Crédit', echeance: null, note: '', annule: false,
  }],
  'kobel-durim-ventes-v1': [{
    id: 'vente-2', numero: 'REC-2026-000002', date: maintenant, clientId: null,
    lignes: [{ articleId: 'art-3', libelle: 'Savon de Marseille', quantite: 1, prixUnitaire: 450, remise: 0 }],
    remise: 0, total: 450, paye: 450, mode: 'Espèces', echeance: null, vendeur: '', origine: 'caisse', note: '', annulee: false,
  }, ...FIXTURE['kobel-durim-ventes-v1']],
  'kobel-durim-documents-v1': [{
    id: 'd1', type: 'devis', numero: 'DEV-2026-000001', date: maintenant, clientId: 'cli-1',
    lignes: [{ articleId: 'art-1', libelle: 'Riz parfumé 5 kg', quantite: 1, prixUnitaire: 3200, remise: 0 }],
    remise: 0, total: 3200, validite: '2099-01-01', note: '', statut: 'ouvert',
  }],
  'kobel-durim-employes-v1': [{
    id: 'e1', code: 'EMP-0001', nom: 'Awa Issa', poste: '', telephone: '', typePaie: 'mensuel', montantBase: 85000,
    uniteTache: '', dateEntree: '2025-06-02', numeroCnss: '', actif: true, note: '',
  }],
};

const NOMBRE_ILLISIBLE = 'Nombre illisible : écrivez par exemple 1 500 ou 2,5.';
const devis = async (page) => {
  await page.getByRole('tab', { name: 'Devis et bons de commande' }).click();
  await page.getByTestId('devis-documents').waitFor();
};
const ventesDuJour = async (page) => page.getByTestId('periode-jour').click();

// module, opener (data-action, data-cible), what to do first, what to type,
// the field refused and its message. No `saisie`: a dialog without a form.
const DIALOGUES = [
  { nom: 'caisse : nouvel article', module: 'caisse', action: 'caisse.nouveau-article',
    saisie: { nom: 'Thé vert', prixVente: '1 200', codeBarres: '3017620422003' }, champ: 'codeBarres',
    message: 'Ce code-barres est déjà utilisé par un autre article.' },
  { nom: 'caisse : nouveau client', module: 'caisse', action: 'caisse.nouveau-client',
    saisie: { nom: ' ', telephone: '90 11 22 44' }, champ: 'nom', message: 'Le nom du client est obligatoire.' },
  { nom: 'caisse : confirmation', module: 'caisse', action: 'caisse.valider',
    avant: async (page) => {
      if (await page.locator('[data-action="caisse.valider"]').isDisabled()) {
        await page.locator('[data-action="caisse.ajouter"][data-cible="art-3"]').click();
        await page.waitForFunction(() => !document.querySelector('[data-action="caisse.valider"]').disabled);
      }
    } },
  { nom: 'ventes : annulation', module: 'ventes-achats', action: 'ventes-achats.annuler', cible: 'vente-2', avant: ventesDuJour,
    saisie: { motif: '   ' }, champ: 'motif', message: "Indiquez le motif de l'annulation." },
  { nom: 'devis : nouveau devis', module: 'ventes-achats', action: 'devis.nouveau', cible: 'devis', avant: devis,
    saisie: { validite: 'trente', remise: '100' }, champ: 'validite', message: NOMBRE_ILLISIBLE },
  { nom: 'devis : facturation', module: 'ventes-achats', action: 'devis.facturer', cible: 'd1', avant: devis,
    saisie: { paye: '-1' }, champ: 'paye', message: 'Le montant payé ne peut pas être négatif.' },
  { nom: 'clients : nouveau client', module: 'clients', action: 'clients.nouveau',
    saisie: { nom: 'Binta Sow', telephone: '91 00 00 02', plafond: 'beaucoup' }, champ: 'plafond', message: NOMBRE_ILLISIBLE },
  { nom: 'clients : modifier', module: 'clients', action: 'clients.modifier', cible: 'cli-2',
    saisie: { nom: 'Awa Diallo' }, champ: 'nom', message: 'Un client porte déjà ce nom.' },
  { nom: 'clients : encaissement', module: 'clients', action: 'clients.encaisser', cible: 'cli-1',
    saisie: { montant: '9 000' }, champ: 'montant', message: 'Le montant ne peut pas dépasser le reste dû (8 000 FCFA).' },
  { nom: 'clients : détail', module: 'clients', action: 'clients.detail', cible: 'cli-1' },
  { nom: 'fournisseurs : nouveau fournisseur', module: 'fournisseurs', action: 'fournisseurs.nouveau-fournisseur',
    saisie: { nom: '', telephone: '96 00 00 09' }, champ: 'nom', message: 'Le nom du fournisseur est obligatoire.' },
  { nom: 'fournisseurs : achat', module: 'fournisseurs', action: 'fournisseurs.nouveau-achat',
    saisie: { 'article-0': 'art-2', 'quantite-0': '4', frais: 'dix' }, champ: 'frais', message: NOMBRE_ILLISIBLE },
  { nom: 'fournisseurs : paiement', module: 'fournisseurs', action: 'fournisseurs.payer', cible: 'f1',
    saisie: { montant: 'mille' }, champ: 'montant', message: NOMBRE_ILLISIBLE },
  { nom: 'stocks : nouveau magasin', module: 'stocks', action: 'stocks.nouveau-magasin',
    saisie: { nom: '' }, champ: 'nom', message: 'Donnez un nom au magasin.' },
  { nom: 'stocks : entrée', module: 'stocks', action: 'stocks.entree', cible: 'art-1',
    saisie: { quantite: '2', cout: 'cher', note: 'Arrivage' }, champ: 'cout', message: NOMBRE_ILLISIBLE },
  { nom: 'stocks : transfert', module: 'stocks', action: 'stocks.transferer', cible: 'art-1',
    saisie: { quantite: '500', note: 'Pour le dépôt' }, champ: 'quantite', message: 'Stock insuffisant dans le magasin de départ.' },
  { nom: 'catalogue : article', module: 'catalogue', action: 'catalogue.nouveau',
    saisie: { nom: 'Sucre 1 kg', prixVente: 'sept cents' }, champ: 'prixVente', message: NOMBRE_ILLISIBLE },
  { nom: 'finances : opération', module: 'finances', action: 'finances.nouveau-operation', cible: 'depense',
    saisie: { montant: '1,5,0', libelle: 'Loyer de mars' }, champ: 'montant', message: NOMBRE_ILLISIBLE },
  { nom: 'finances : compte', module: 'finances', action: 'finances.nouveau-compte', cible: '',
    saisie: { nom: 'Tontine', soldeOuverture: 'rien' }, champ: 'soldeOuverture', message: NOMBRE_ILLISIBLE },
  { nom: 'finances : compter la caisse', module: 'finances', action: 'finances.nouveau-comptage', cible: 'caisse',
    saisie: { compte: '' }, champ: 'compte', message: 'Indiquez un montant.' },
  { nom: 'personnel : nouvel employé', module: 'personnel', action: 'personnel.nouveau',
    saisie: { nom: 'Ali Sani', montantBase: 'cher' }, champ: 'montantBase', message: NOMBRE_ILLISIBLE },
  { nom: 'personnel : avance', module: 'personnel', action: 'personnel.nouveau-avance',
    avant: async (page) => page.getByRole('tab', { name: 'Avances' }).click(),
    saisie: { montant: 'beaucoup' }, champ: 'montant', message: NOMBRE_ILLISIBLE },
  { nom: 'paramètres : entreprise', module: 'parametres', action: 'entreprise.ouvrir',
    saisie: { nom: '', region: 'Tahoua', commune: 'Birni-N\'Konni' }, champ: 'nom', message: "Le nom de l'entreprise est obligatoire." },
];

describe('les dialogues au clavier', () => {
  let k;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, cles: CLES });
  });
  after(async () => k?.fermer());

  const dialogue = () => k.page.locator('#root [role="dialog"][aria-modal="true"]');
  const focus = () => k.page.evaluate(() => {
    const el = document.activeElement;
    return { dedans: Boolean(el?.closest('#root [role="dialog"]')), action: el?.dataset.action || '', cible: el?.dataset.cible || '' };
  });
  const champs = () => dialogue().evaluate((d) => Object.fromEntries(
    Array.from(d.querySelectorAll('input[name], select[name], textarea[name]'))
      .filter((c) => !['hidden', 'password', 'file'].includes(c.type))
      .map((c) => [c.name, c.type === 'checkbox' ? c.checked : c.value])));

  async function ouvrir(c) {
    const { page } = k;
    if (await dialogue().count()) {  // left open by a failed case
      await page.keyboard.press('Escape');
      await dialogue().waitFor({ state: 'detached' });
    }
    await ouvrirModule(page, c.module);
    if (c.avant) await c.avant(page);
    const selecteur = `#root [data-action="${c.action}"]` + (c.cible === undefined ? '' : c.cible ? `[data-cible="${c.cible}"]` : ':not([data-cible])');
    await page.locator(selecteur).focus();
    await page.keyboard.press('Enter');
    await dialogue().waitFor();
    await page.waitForFunction(() => document.activeElement?.closest('#root [role="dialog"]'));
  }
  async function fermeAvecRetour(c, comment) {
    await dialogue().waitFor({ state: 'detached' });
    assert.deepEqual(await focus(), { dedans: false, action: c.action, cible: c.cible || '' }, `${c.nom} : ${comment}`);
  }

  for (const c of DIALOGUES) {
    test(c.nom, async () => {
      const { page } = k;
      await ouvrir(c);
      // Forms say nothing in the browser's own bubbles.
      assert.equal(await page.locator('form:not([novalidate])').count(), 0);
      assert.equal(await dialogue().locator('input[type="number"], input[type="email"], input[type="url"], [pattern]').count(), 0);
      const arrets = await dialogue().evaluate((d) => d.querySelectorAll('input:not([type=hidden]), select, textarea, button').length);
      for (const touche of ['Tab', 'Shift+Tab']) {
        for (let i = 0; i < arrets + 2; i++) {
          await page.keyboard.press(touche);
          assert.ok((await focus()).dedans, `${c.nom} : ${touche} n° ${i + 1} reste dans le dialogue`);
        }
      }
      await page.keyboard.press('Escape');
      await fermeAvecRetour(c, 'Échap');

      await ouvrir(c);
      if (c.saisie) {
        for (const [nom, valeur] of Object.entries(c.saisie)) {
          const champ = dialogue().locator(`[name="${nom}"]`);
          if (await champ.evaluate((el) => el.tagName) === 'SELECT') await champ.selectOption(valeur);
          else await champ.fill(valeur);
        }
        const tape = await champs();
        await dialogue().locator(`[name="${c.champ}"]`).press('Enter');
        const champ = dialogue().locator(`[name="${c.champ}"][aria-invalid="true"]`);
        await champ.waitFor();
        // The message under the field, the one its description names.
        const message = await champ.evaluate((el) => {
          const m = document.getElementById(el.getAttribute('aria-describedby'));
          return m && el.closest('label')?.contains(m) ? m.textContent : null;
        });
        assert.equal(message?.replace(/\s/g, ' '), c.message, c.nom);
        assert.equal(await page.locator('#boites [role="alertdialog"]').count(), 0, `${c.nom} : aucune boîte`);
        assert.deepEqual(await champs(), tape, `${c.nom} : rien de ce qui a été tapé n'est perdu`);
        assert.equal(await page.evaluate(() => document.activeElement?.name), c.champ, `${c.nom} : le focus au champ refusé`);
      }
      // The "×" by the keyboard closes it too.
      await dialogue().locator('.fermer-dialogue').focus();
      await page.keyboard.press('Enter');
      await fermeAvecRetour(c, '×');
    });
  }
});
